// The ADO database access as far as Wine provides it: the objects exist, and
// a failing operation always carries a description.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>

#include "database_access/ado_error_win32.h"
#include "database_access/connection_string.h"
#include "database_access/database_access.h"

namespace lorvanta {
namespace {

// Each test gets its own COM apartment on the test thread. The shared pointers to ADO objects are
// locals of the test bodies, so they are released before TearDown closes the apartment.
class AdoTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

// What a description must satisfy whoever wrote it. The guard is needed because back() on an empty
// string is undefined, and the password looked for is the one the missing-database test connects
// with.
void expectUsableDescription(const DatabaseError& error) {
  const std::u16string& text = error.description();
  EXPECT_FALSE(text.empty());
  if (!text.empty()) {
    EXPECT_NE(text.back(), u'\n');
    EXPECT_NE(text.back(), u'\r');
  }
  EXPECT_EQ(text.find(u"CopperLeafStorm"), std::u16string::npos) << "the password is shown";
}

// A Connection with no ADO object behind it, for the record set to refuse.
class NotAdo : public Connection {
 public:
  void setConnectionString(const std::u16string&) override {}
  void open() override {}
};

// Only looks the name up in the registry; the provider itself is not loaded.
bool jetProviderRegistered() {
  CLSID ignored;
  return SUCCEEDED(CLSIDFromProgID(L"Microsoft.Jet.OLEDB.4.0", &ignored));
}

// Puts a description where COM keeps the calling thread's last error, so it must run on the thread
// that then calls the function under test. SetErrorInfo takes its own reference, which is why both
// local ones are released here.
void setErrorDescription(const wchar_t* description) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_TRUE(SUCCEEDED(CreateErrorInfo(&create)));
  create->SetDescription(const_cast<wchar_t*>(description));
  IErrorInfo* info = nullptr;
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  SetErrorInfo(0, info);
  info->Release();
  create->Release();
}

// Expects a DatabaseError. The exact text is compared only where Jet is not registered; with Jet
// the words are the provider's, and just the general checks apply.
TEST_F(AdoTest, OpeningAMissingDatabaseFailsWithADescription) {
  auto access = makePlatformDatabaseAccess();
  std::shared_ptr<Connection> connection = access->createConnection();
  connection->setConnectionString(
      buildConnectionString(u"C:\\no such folder", u"CopperLeafStorm"));
  try {
    connection->open();
    GTEST_SKIP() << "a Jet provider opened a database that does not exist";
  } catch (const DatabaseError& error) {
    expectUsableDescription(error);
    if (!jetProviderRegistered()) {
      EXPECT_EQ(error.description(), kProviderNotFound);
    }
  }
}

TEST_F(AdoTest, OpenFailureWithoutADescriptionNamesAProviderThatCannotBeFound) {
  const std::u16string jet = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;";
  struct Case {
    const char* name;
    HRESULT hr;
    std::u16string connectionString;
    const wchar_t* adoDescription;  // nullptr: the failure comes without one
    std::u16string expected;        // empty: the text built from the failure code
  };
  // The rows fix an order of precedence. A description from the provider wins even over a "not
  // registered" code, as the last row shows. Then certain codes alone mean a missing provider. For
  // E_FAIL the connection string decides: the last Provider entry is looked up, with case, blanks
  // and quotes around it tolerated. The "registered provider" row needs MSDASQL to be registered
  // on the machine.
  const Case cases[] = {
      {"class not registered", REGDB_E_CLASSNOTREG, jet, nullptr, std::u16string(kProviderNotFound)},
      {"no such name", CO_E_CLASSSTRING, jet, nullptr, std::u16string(kProviderNotFound)},
      {"ADO's own code", static_cast<HRESULT>(0x800A0E7A), jet, nullptr,
       std::u16string(kProviderNotFound)},
      {"unregistered provider", E_FAIL, u"provider = 'No.Such.Provider.1'; Data Source=x;",
       nullptr, std::u16string(kProviderNotFound)},
      {"last Provider counts", E_FAIL, u"Provider=MSDASQL;Provider=No.Such.Provider.1;", nullptr,
       std::u16string(kProviderNotFound)},
      {"registered provider", E_FAIL, u"Provider=MSDASQL;Data Source=x;", nullptr, u""},
      {"no provider", E_FAIL, u"Data Source=x;", nullptr, u""},
      {"malformed", E_FAIL, u"Provider", nullptr, u""},
      {"provider's own words", REGDB_E_CLASSNOTREG, jet, L"Their own words.", u"Their own words."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The thread's error object outlives the call that set it, so a leftover would be taken for
    // this case's description.
    forgetErrorInfo();
    if (c.adoDescription) setErrorDescription(c.adoDescription);
    const std::u16string text = describeOpenFailure(c.hr, nullptr, c.connectionString);
    // The rows with an empty expectation all use E_FAIL, so their text must hold the code in
    // brackets, as in "(0x80004005)".
    if (c.expected.empty())
      EXPECT_NE(text.find(u"(0x8"), std::u16string::npos) << testing::PrintToString(text);
    else
      EXPECT_EQ(text, c.expected);
  }
}

// (A record set over a closed ADO connection would show ADO's own description,
// but Wine's ADO crashes there, so only the foreign connection is tried.)
TEST_F(AdoTest, RecordsetNeedsAnAdoConnection) {
  auto access = makePlatformDatabaseAccess();
  std::shared_ptr<Recordset> recordset = access->createRecordset();
  NotAdo other;
  try {
    recordset->open(u"Select 1", other, adOpenKeyset, adLockOptimistic, adOptionUnspecified);
    ADD_FAILURE() << "a record set opened over a foreign connection";
  } catch (const DatabaseError& error) {
    expectUsableDescription(error);
  }
}

// The trailing "\r\n" must go, while the full stop before it stays.
TEST_F(AdoTest, DescriptionComesFromTheErrorObjectTrimmed) {
  setErrorDescription(L"Could not find file 'x'.\r\n");
  EXPECT_EQ(describeFailure(E_FAIL, nullptr), u"Could not find file 'x'.");
}

// The slot is cleared first so that only the code is left to describe; E_FAIL is 0x80004005.
TEST_F(AdoTest, WithoutAnyDescriptionTheFailureCodeGivesOne) {
  forgetErrorInfo();
  const std::u16string text = describeFailure(E_FAIL, nullptr);
  EXPECT_NE(text.find(u"0x80004005"), std::u16string::npos) << testing::PrintToString(text);
  EXPECT_NE(text.back(), u'\n');
}

}  // namespace
}  // namespace lorvanta

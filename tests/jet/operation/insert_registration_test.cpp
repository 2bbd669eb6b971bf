// The registration on every fixture through the real Linux database access:
// the outcome its README names, and after each insert the file as readers no
// one here wrote see it (mdb-export, mdb-reader, the Python checkers) plus
// the engine's own check; after a failure or no-op the file byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include "common/utf16.h"
#include "insert_support.h"
#include "jet/operation/database.h"
#include "jet/page/random_access_file.h"
#include "registration_run.h"

namespace lorvanta {
namespace {

using namespace jet::testing;

// Adds and Nothing both end in "Selesai" and a closed window, so only the file's bytes and rows
// tell them apart. Fails keeps the window open, reports "Insert gagal." with a reason and leaves
// the file unchanged.
enum class Expect { Adds, Nothing, Fails };

// One run of the registration. The test reads mentions for Fails cases and exported for Adds
// cases; elsewhere they stay "".
struct Case {
  const char* fixture;
  // The password handed to the run, which need not be the one the file was made with. That is how
  // one fixture can appear twice: wrong-password.mdb refuses CopperLeafStorm but takes the row
  // with SomethingElse.
  std::u16string password;
  Expect expect;
  const char* mentions;  // part of the failure description
  const char* exported;  // the new row as mdb-export prints it
};

// The raw string needs its x delimiter because the text itself holds a parenthesis followed by a
// quote, after SSP, which would end a plain raw string there.
const char* const kStandardRow = R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x";

// Fixture names are paths relative to the fixtures folder with forward slashes, since
// EveryFixtureHasItsCase compares them as text. A Fails entry needs a non-empty mention: an empty
// one is found in every message and would check nothing.
const Case kCases[] = {
    {"tblTabel-missing.mdb", u"CopperLeafStorm", Expect::Adds, "", kStandardRow},
    {"tblTabel-present.mdb", u"CopperLeafStorm", Expect::Nothing, "", ""},
    {"tblTabel-duplicates.mdb", u"CopperLeafStorm", Expect::Nothing, "", ""},
    {"tblTabel-autonumber-extra-index.mdb", u"CopperLeafStorm", Expect::Adds, "",
     R"x(206,"06","455","Surat Setoran Pajak (SSP)","SSP","A",0)x"},
    {"tblTabel-required-no-default.mdb", u"CopperLeafStorm", Expect::Fails, "KdUser", ""},
    {"tblTabel-unique-singkat.mdb", u"CopperLeafStorm", Expect::Fails, "Singkat", ""},
    {"tblTabel-no-singkat.mdb", u"CopperLeafStorm", Expect::Fails, "Singkat", ""},
    {"no-tblTabel.mdb", u"CopperLeafStorm", Expect::Fails, "tblTabel", ""},
    {"wrong-password.mdb", u"CopperLeafStorm", Expect::Fails, "Not a valid password.", ""},
    {"wrong-password.mdb", u"SomethingElse", Expect::Adds, "", kStandardRow},
    {"no-password.mdb", u"CopperLeafStorm", Expect::Adds, "", kStandardRow},
    {"big-multilevel.mdb", u"CopperLeafStorm", Expect::Adds, "", kStandardRow},
    {"access/compIndexTestV2000.mdb", u"CopperLeafStorm", Expect::Fails, "tblTabel", ""},
    {"access/indexTestV2000.mdb", u"CopperLeafStorm", Expect::Fails, "tblTabel", ""},
    {"access/testIndexPropertiesV2003.mdb", u"CopperLeafStorm", Expect::Fails, "tblTabel", ""},
    {"access/fixedTextTestV2000.mdb", u"CopperLeafStorm", Expect::Fails, "tblTabel", ""},
    {"access/testUnicodeCompV2003.mdb", u"CopperLeafStorm", Expect::Fails, "tblTabel", ""},
    {"access/V2000_with-password.mdb", u"CopperLeafStorm", Expect::Fails, "Not a valid password.", ""},
    {"access/V2000_with-password.mdb", u"password", Expect::Fails, "tblTabel", ""},
    {"access/V2000_no-password.mdb", u"CopperLeafStorm", Expect::Fails, "tblTabel", ""},
    {"encoded/access-encoded.mdb", u"CopperLeafStorm", Expect::Fails, "The table 'tblTabel' does not exist", ""},
    {"encoded/tblTabel-missing-encoded.mdb", u"SomethingElse", Expect::Fails, "Not a valid password.", ""},
    {"encoded/tblTabel-missing-encoded.mdb", u"CopperLeafStorm", Expect::Adds, "", kStandardRow},
    {"encoded/big-multilevel-encoded.mdb", u"CopperLeafStorm", Expect::Adds, "", kStandardRow},
    {"other-writers/slid-global-map-row-fits.mdb", u"CopperLeafStorm", Expect::Adds, "", kStandardRow},
    {"other-writers/slid-global-map-needs-pages.mdb", u"CopperLeafStorm", Expect::Adds, "", kStandardRow},
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Case; without it a failing parameter is printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.fixture << " with password " << toUtf8(c.password); }

// "access/V2000_with-password.mdb" with "password": access_V2000_with_password_password.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.fixture;
  // Each fixture name must contain ".mdb": if rfind finds nothing, erase gets npos and throws.
  name.erase(name.rfind(".mdb"));
  // Test names must be unique within the suite. The suffix separates wrong_password from
  // wrong_password_SomethingElse; two entries with the same fixture and password would collide.
  if (info.param.password != u"CopperLeafStorm") name += "_" + toUtf8(info.param.password);
  for (char& ch : name) {
    // GoogleTest accepts only letters, digits and underscores here. The cast matters because
    // isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

class InsertRegistrationOn : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(EveryFixture, InsertRegistrationOn, ::testing::ValuesIn(kCases), caseName);

TEST_P(InsertRegistrationOn, FixtureGivesItsOutcome) {
  LORVANTA_REQUIRE_FIXTURES();
  const Case& c = GetParam();
  TargetCopy target(c.fixture);
  const auto before = readBytes(target.database());
  // These stay empty for Nothing and Fails, which return before the comparisons that use them.
  std::vector<std::string> exportedBefore, readerBefore;
  if (c.expect == Expect::Adds) {
    // Only a file the whole check accepts is expected to take the row.
    expectFileChecksPass(target.database(), c.password);
    exportedBefore = exportedRows(target.database(), "tblTabel");
    readerBefore = readerRows(target.database(), c.password, "tblTabel");
  }

  RecordingWindow window(fromUtf8(target.folder().string()));
  registerOnce(window, c.password);
  // An assertion rather than an expectation, because messages[0] is read from here on.
  ASSERT_EQ(window.messages.size(), 1u);
  // The streamed front() is evaluated only when the expectation fails, that is, when there is at
  // least one leftover.
  EXPECT_TRUE(target.leftovers().empty()) << target.leftovers().front();

  if (c.expect == Expect::Fails) {
    EXPECT_TRUE(window.messages[0].starts_with("Insert gagal.\r\n")) << window.messages[0];
    EXPECT_EQ(window.messages[0].find("damaged"), std::string::npos) << "a sound file called damaged";
    EXPECT_NE(window.messages[0].find(c.mentions), std::string::npos) << window.messages[0];
    // The message is shown to the user, so the password must not appear in it.
    EXPECT_EQ(window.messages[0].find("CopperLeafStorm"), std::string::npos);
    EXPECT_FALSE(window.closed);
    EXPECT_TRUE(readBytes(target.database()) == before) << "the file changed";
    return;
  }
  EXPECT_EQ(window.messages[0], "Selesai");
  EXPECT_TRUE(window.closed);
  if (c.expect == Expect::Nothing) {
    EXPECT_TRUE(readBytes(target.database()) == before) << "the file changed";
    return;
  }
  const auto exportedNew = added(exportedBefore, exportedRows(target.database(), "tblTabel"));
  // Comparing the whole vector checks two things at once: exactly one line is new, and its text is
  // the expected one.
  EXPECT_EQ(exportedNew, std::vector<std::string>{c.exported});
  const auto readerNew = added(readerBefore, readerRows(target.database(), c.password, "tblTabel"));
  ASSERT_EQ(readerNew.size(), 1u);
  // Searching for parts rather than the whole row lets fixtures with further columns, such as the
  // autonumber one, share this check.
  for (const char* part : {R"x("KdTab":"06")x", R"x("KdRec":"455")x", R"x("Uraian":"Surat Setoran Pajak (SSP)")x",
                           R"x("Singkat":"SSP")x"}) {
    EXPECT_NE(readerNew[0].find(part), std::string::npos) << readerNew[0];
  }
  expectFileChecksPass(target.database(), c.password);

  // A second run finds the row and adds nothing.
  const auto afterFirst = readBytes(target.database());
  // A fresh window, because the first one already holds its own message and closed state.
  RecordingWindow again(fromUtf8(target.folder().string()));
  registerOnce(again, c.password);
  ASSERT_EQ(again.messages, std::vector<std::string>{"Selesai"});
  // Stricter than counting rows: a counter or map touched by the second run would show as well.
  EXPECT_TRUE(readBytes(target.database()) == afterFirst);
}

// A database added to the shared fixtures, in any folder, gets its case here.
TEST(InsertRegistration, EveryFixtureHasItsCase) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fixturesDir())) {
    if (entry.path().extension() != ".mdb") continue;
    // Gives, for example, "encoded/access-encoded.mdb", the form used in kCases.
    const std::string name = entry.path().lexically_relative(fixturesDir()).generic_string();
    EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const Case& c) { return name == c.fixture; }))
        << name << " has no case";
  }
}

// Earlier rows keep every stored byte and their place; the autonumber counter
// moves on, the row count grows by one.
TEST(InsertRegistration, EarlierRowsStayByteForByteAndCountersAdvance) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy target("tblTabel-autonumber-extra-index.mdb");
  const auto before = rawRows(target.database(), u"CopperLeafStorm", u"tblTabel");
  RecordingWindow window(fromUtf8(target.folder().string()));
  registerOnce(window, u"CopperLeafStorm");
  ASSERT_EQ(window.messages, std::vector<std::string>{"Selesai"});
  const auto after = rawRows(target.database(), u"CopperLeafStorm", u"tblTabel");
  ASSERT_EQ(after.size(), before.size() + 1);
  // The rows are keyed by their place in the file, so a moved row fails the lookup and an altered
  // one fails the byte comparison.
  for (const auto& [where, bytes] : before) {
    auto it = after.find(where);
    ASSERT_NE(it, after.end());
    EXPECT_EQ(it->second, bytes);
  }
  // Opened anew after the run, so the counters below come from the file itself.
  auto db = jet::Database::open(jet::Pager::open(target.database(), jet::OpenMode::Read), u"CopperLeafStorm");
  jet::Table t = db->table(u"tblTabel");
  // The counter holds the last number given out, the 206 that kCases expects as the new row's ID.
  // With 201 rows in the table, it clearly does not follow the row count.
  EXPECT_EQ(t.def.lastAutonumber, 206u);
  EXPECT_EQ(t.def.rowCount, 201u);
}

// Two processes run the registration on one file at the same moment: one
// adds the row; the other finds it, or finds the database in use and says
// so. Never two rows, never a damaged file.
TEST(InsertRegistration, TwoProcessesRacingEndWithExactlyOneRow) {
  LORVANTA_REQUIRE_FIXTURES();
  // The interleaving differs from run to run, so the race is repeated, each time on a new copy.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TargetCopy target("tblTabel-missing.mdb");
    // The pipe is a starting signal: nothing is ever written to it, and both children block in
    // read until every write end is closed.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // The child inherits a write end too; left open, its own read would never see end of file.
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);
        RecordingWindow window(fromUtf8(target.folder().string()));
        // Created after the fork, so each process has its own database access.
        auto access = makePlatformDatabaseAccess();
        std::shared_ptr<Connection> cnDb;
        runRegistration(window, *access, cnDb, u"CopperLeafStorm");
        const std::string& m = window.messages.at(0);
        // Exit code 0 means success, 1 the database in use, 2 any other failure. _exit skips the
        // test program's own exit handlers, which belong to the parent.
        _exit(m == "Selesai" ? 0 : m.find("in use") != std::string::npos ? 1 : 2);
      }
      children.push_back(pid);
    }
    close(go[0]);
    // Must come after both forks and before waitpid: earlier, a child could start alone; later,
    // the parent would wait for children that are still blocked.
    close(go[1]);  // both start now
    int succeeded = 0;
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_NE(WEXITSTATUS(status), 2) << "a failure other than the database being in use";
      succeeded += WEXITSTATUS(status) == 0;
    }
    // Both may succeed, one by adding the row and the other by finding it, so the exit codes
    // cannot prove a single insert; the row counts below do.
    EXPECT_GE(succeeded, 1);
    const auto rows = exportedRows(target.database(), "tblTabel");
    // The 30 earlier rows plus one. A double insert would give 32, and a lost earlier row would
    // show here even if the new row is present once.
    EXPECT_EQ(rows.size(), 31u);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), kStandardRow), 1);
    EXPECT_TRUE(target.leftovers().empty());
  }
}

}  // namespace
}  // namespace lorvanta

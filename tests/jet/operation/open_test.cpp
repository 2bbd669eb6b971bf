// Opening: the password check as Jet does it, and the header facts.
#include <gtest/gtest.h>

#include "common/utf16.h"
#include "fixtures.h"
#include "jet/base/error.h"

namespace lorvanta::jet {
namespace {

using namespace testing;

// Opens fixtures with right and wrong passwords, then checks what the header and the table
// definitions report. The password test calls Database::open itself, because the password varies
// by case; the others go through the fixture helpers. One test rewrites the masked header in
// memory to get a sort order that the fixture does not have.
struct PasswordCase {
  const char* fixture;
  std::u16string password;
  bool opens;
};

TEST(Open, PasswordAcceptedOrRefusedAsJetDoes) {
  LORVANTA_REQUIRE_FIXTURES();
  const PasswordCase cases[] = {
      {"tblTabel-missing.mdb", u"CopperLeafStorm", true},
      {"tblTabel-missing.mdb", u"copperleafstorm", false},  // case-sensitive
      {"tblTabel-missing.mdb", u"CopperLeafStorm ", false},
      {"tblTabel-missing.mdb", u"", false},
      {"wrong-password.mdb", u"CopperLeafStorm", false},
      {"wrong-password.mdb", u"SomethingElse", true},
      {"no-password.mdb", u"CopperLeafStorm", true},  // no stored password: any opens
      {"no-password.mdb", u"", true},
      {"access/V2000_with-password.mdb", u"CopperLeafStorm", false},
      {"access/V2000_with-password.mdb", u"password", true},
      {"access/V2000_with-password.mdb", u"PASSWORD", false},
      {"access/V2000_no-password.mdb", u"CopperLeafStorm", true},
      {"access/V2000_no-password.mdb", u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " with '" + toUtf8(c.password) + "'");
    try {
      auto db = Database::open(Pager::open(fixturesDir() / c.fixture, OpenMode::Read), c.password);
      // Catches a password that opened but should have been refused; the handler below catches the
      // reverse, so each case is checked whichever way it goes.
      EXPECT_TRUE(c.opens);
    } catch (const JetError& e) {
      EXPECT_FALSE(c.opens) << e.what();
      EXPECT_EQ(e.kind(), ErrorKind::WrongPassword);
      // Compares the whole message, so any change of wording fails here.
      EXPECT_STREQ(e.what(), "Not a valid password.");
    }
  }
}

TEST(Open, HeaderOfEveryFixtureIsGeneralJet4) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const auto& fixture : allFixtures()) {
    SCOPED_TRACE(fixture);
    auto db = openFixture(fixture);
    EXPECT_EQ(db->header().version, 1);
    EXPECT_EQ(db->header().codePage, 1252);
    EXPECT_TRUE(db->header().generalLegacySortOrder());
    // Opened read-only here, so writing is refused for that reason only.
    EXPECT_EQ(db->writeRefusal(), "Cannot update. Database or object is read-only.");
    // rfind with position 0 is a starts-with test. Fixtures outside access/ have a password except
    // no-password.mdb; inside access/ only V2000_with-password.mdb has one.
    EXPECT_EQ(db->header().hasPassword,
              fixture != "no-password.mdb" && (fixture.rfind("access/", 0) != 0 ||
                                               fixture == "access/V2000_with-password.mdb"));
  }
}

TEST(Open, AnotherSortOrderCanBeReadButNotWritten) {
  LORVANTA_REQUIRE_FIXTURES();
  auto bytes = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  PageData page0;
  std::copy_n(bytes.begin(), page0.size(), page0.begin());
  // The sort order lies in the masked part of the header, so the page is unmasked, edited, and
  // masked again by a second call.
  PageData clear = unmaskHeader(page0);
  // Only the low byte is replaced: the general order 1033 is 0x0409 and 1036 is 0x040C, so the
  // high byte 04 stays as it is.
  clear[format::kHeaderSortOrder] = 0x0C;  // 1036, French
  PageData masked = unmaskHeader(clear);
  std::copy(masked.begin(), masked.end(), bytes.begin());
  auto db = openBytes(bytes);
  EXPECT_FALSE(db->header().generalLegacySortOrder());
  EXPECT_NE(db->writeRefusal().find("sort order"), std::string::npos);
  // Looking up the table must still work, as only writing depends on the sort order here.
  EXPECT_NO_THROW(db->table(u"tblTabel"));
}

TEST(Open, TableFoundByNameIgnoringCaseWithItsRules) {
  LORVANTA_REQUIRE_FIXTURES();
  auto db = openFixture("tblTabel-autonumber-extra-index.mdb");
  Table t = db->table(u"TBLTABEL");
  EXPECT_EQ(t.entry.name, u"tblTabel");
  // An ASSERT, because columns[0] below needs a column to be there.
  ASSERT_EQ(t.def.columns.size(), 7u);
  EXPECT_TRUE(t.def.columns[0].autonumber());
  EXPECT_EQ(t.def.lastAutonumber, 205u);
  EXPECT_EQ(t.def.realIndexes.size(), 3u);
  // The default is kept as expression text, so a text default carries its own quotes: three
  // characters for "A", but a bare 0 for a number.
  EXPECT_EQ(*t.rulesFor(*t.def.findColumn(u"Status")).defaultValue, u"\"A\"");
  EXPECT_EQ(*t.rulesFor(*t.def.findColumn(u"urut")).defaultValue, u"0");

  auto required = openFixture("tblTabel-required-no-default.mdb");
  Table r = required->table(u"tblTabel");
  // Required and without a default, so the two facts are reported separately; KdTab in the same
  // table shows that required is set per column.
  ColumnRules rules = r.rulesFor(*r.def.findColumn(u"KdUser"));
  EXPECT_TRUE(rules.required);
  EXPECT_FALSE(rules.defaultValue.has_value());
  EXPECT_FALSE(r.rulesFor(*r.def.findColumn(u"KdTab")).required);

  try {
    openFixture("no-tblTabel.mdb")->table(u"tblTabel");
    ADD_FAILURE() << "found a table that is not there";
  } catch (const JetError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    // The message has to name the table that was looked for.
    EXPECT_NE(std::string(e.what()).find("tblTabel"), std::string::npos);
  }
}

}  // namespace
}  // namespace lorvanta::jet

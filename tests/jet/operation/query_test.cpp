// The index walk and the scan give the same rows: on the program's query for
// every fixture, and on queries built from every indexed row's own values.
#include "jet/operation/query.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/utf16.h"
#include "fixtures.h"
#include "jet/base/error.h"
#include "jet/base/format.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {
namespace {

using namespace testing;

// Runs the same query under different plans, automatic, forced index and forced scan, and compares
// the locations of the rows found. The scan acts as the reference for the index walk. Results are
// put in order before comparing, since the two plans may deliver rows in different sequences.
// Besides fixed queries with known row counts, the later tests read values out of the tables and
// ask for them again, which exercises keys nobody wrote by hand.
const std::u16string kExistence = u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'";

// Takes its own copy, so the caller's result keeps its order. Repeated locations are kept, so a
// row returned twice by one plan still shows as a difference.
std::vector<RowLocation> sorted(std::vector<RowLocation> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(Query, ExistenceQueryGivesTheSameRowsBothWays) {
  LORVANTA_REQUIRE_FIXTURES();
  struct Expected {
    const char* fixture;
    std::size_t rows;  // SIZE_MAX: the table is missing
    // The choice expected from the automatic plan. It has no effect for the missing table, whose
    // case leaves the loop before the check.
    bool byIndex;
  };
  const Expected cases[] = {
      {"tblTabel-missing.mdb", 0, true},
      {"tblTabel-present.mdb", 1, true},
      {"tblTabel-duplicates.mdb", 2, false},
      {"tblTabel-autonumber-extra-index.mdb", 0, true},
      {"tblTabel-required-no-default.mdb", 0, true},
      {"tblTabel-unique-singkat.mdb", 0, true},
      {"tblTabel-no-singkat.mdb", 0, true},
      {"wrong-password.mdb", 0, true},
      {"no-password.mdb", 0, true},
      {"big-multilevel.mdb", 0, true},
      {"no-tblTabel.mdb", SIZE_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto db = openFixture(c.fixture);
    SelectQuery q = parseQuery(kExistence);
    if (c.rows == SIZE_MAX) {
      EXPECT_THROW(runQuery(*db, q), JetError);
      continue;
    }
    // Reset just before the automatic run, and read before the scan starts, so that fetches holds
    // the cost of the automatic plan alone.
    db->pager().resetCounters();
    QueryResult automatic = runQuery(*db, q);
    std::uint64_t fetches = db->pager().counters().pageFetches;
    QueryResult scan = runQuery(*db, q, QueryPlan::Scan);
    EXPECT_EQ(automatic.rows.size(), c.rows);
    EXPECT_EQ(sorted(automatic.rows), sorted(scan.rows));
    // A starts-with test: rfind can only match at position 0, so a method of "scan" gives npos and
    // counts as not by index.
    EXPECT_EQ(automatic.method.rfind("index", 0) == 0, c.byIndex) << automatic.method;
    if (c.byIndex) {
      EXPECT_LE(fetches, 8u) << "an index walk reads a few pages";
    }
  }
  auto big = openFixture("big-multilevel.mdb");
  // Text keys keep leading zeros: in this fixture '0455' has a row, while '455' in the table above
  // has none.
  EXPECT_EQ(runQuery(*big, parseQuery(u"SELECT * FROM tblTabel WHERE KdTab='06' AND KdRec='0455'"))
                .rows.size(),
            1u);
}

TEST(Query, JetTextRulesHoldThroughIndexAndScan) {
  LORVANTA_REQUIRE_FIXTURES();
  auto db = openFixture("tblTabel-present.mdb");
  // Trailing blanks do not count but a leading one does: '455  ' finds the row and ' 455' does
  // not. Letter case is ignored in names and in values. '45' must give one row only, its own; a
  // prefix match would bring in 455 as well.
  const std::pair<std::u16string, std::size_t> cases[] = {
      {u"SELECT * FROM tblTabel WHERE KdTab = '06 ' AND KdRec = '455  '", 1},
      {u"select * from TBLTABEL where kdtab = '06' and KDREC = '455'", 1},
      {u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = ' 455'", 0},
      {u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = '45'", 1},
      {u"SELECT * FROM tblTabel WHERE KdTab = '06'", 8},
      {u"SELECT * FROM tblTabel WHERE Singkat = 'ssp-l'", 1},
      {u"SELECT * FROM tblTabel", 31},
  };
  for (const auto& [text, rows] : cases) {
    SCOPED_TRACE(toUtf8(text));
    SelectQuery q = parseQuery(text);
    QueryResult a = runQuery(*db, q);
    EXPECT_EQ(a.rows.size(), rows);
    EXPECT_EQ(sorted(a.rows), sorted(runQuery(*db, q, QueryPlan::Scan).rows));
  }
}

TEST(Query, UnknownColumnsAndUncomparableTypesFailClearly) {
  LORVANTA_REQUIRE_FIXTURES();
  auto db = openFixture("tblTabel-no-singkat.mdb");
  try {
    // The first condition is valid and the second names a column this fixture lacks, so every
    // condition's column has to be checked. The error must quote the missing name.
    runQuery(*db, parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = '06' AND Singkat = 'SSP'"));
    ADD_FAILURE();
  } catch (const JetError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    EXPECT_NE(std::string(e.what()).find("'Singkat'"), std::string::npos);
  }
  auto auto_ = openFixture("tblTabel-autonumber-extra-index.mdb");
  // The value is text but the column is a number: ' 17 ' is converted with its blanks ignored,
  // while 'x' cannot be converted and throws instead of giving zero rows.
  EXPECT_EQ(runQuery(*auto_, parseQuery(u"SELECT * FROM tblTabel WHERE ID = ' 17 '")).rows.size(), 1u);
  EXPECT_THROW(runQuery(*auto_, parseQuery(u"SELECT * FROM tblTabel WHERE ID = 'x'")), JetError);
}

// For every index whose columns are text or whole numbers: look up every
// row's own key both ways.
TEST(Query, IndexWalkAgreesWithScanOnEveryIndexedKey) {
  LORVANTA_REQUIRE_FIXTURES();
  std::size_t lookups = 0;
  for (const auto& fixture : allFixtures()) {
    auto db = openFixture(fixture);
    for (const auto& entry : db->catalog().tables()) {
      Table t = db->table(entry.name);
      for (const auto& index : t.def.realIndexes) {
        std::vector<const Column*> columns;
        // Index columns refer to table columns by number, not by position in the definition.
        for (const auto& ic : index.columns) columns.push_back(t.def.columnByNumber(ic.columnNumber));
        // Each column of the index must qualify, because a condition's value is text, and only
        // text and whole numbers are turned into it here. One column of another type rules out the
        // whole index.
        bool usable = std::all_of(columns.begin(), columns.end(), [](const Column* c) {
          return c->type == format::kTypeText || c->type == format::kTypeLong ||
                 c->type == format::kTypeInteger || c->type == format::kTypeByte;
        });
        if (!usable) continue;
        // Big tables cost a scan per lookup: fewer keys there.
        const std::size_t wanted = t.def.rowCount > 1000 ? 6 : 40;
        std::vector<SelectQuery> queries;
        // The callback's result tells the scan whether to go on. Queries are only collected here
        // and run after the scan has ended.
        scanRows(db->pager(), t.def, [&](const RowBytes& r) {
          SelectQuery q;
          q.table = entry.name;
          for (const Column* c : columns) {
            Value v = decodeColumn(db->pager(), t.def, r, *c);
            // Null keys cannot be asked for with '='; the 255-character entry
            // that Access did not write (fixtures README) is left out.
            if (v.null || v.text.size() > 200) return queries.size() < wanted;
            // Conditions carry text, so a number is written in decimal: 17 becomes '17'.
            q.conditions.push_back({c->name, c->isText() ? v.text : fromUtf8(std::to_string(v.integer))});
          }
          queries.push_back(std::move(q));
          // Stops once enough keys are gathered: with 40 wanted, the 40th query makes this false.
          return queries.size() < wanted;
        });
        for (const auto& q : queries) {
          SCOPED_TRACE(fixture + " / " + toUtf8(entry.name) + " / " + toUtf8(q.conditions[0].value));
          QueryResult byIndex = runQuery(*db, q, QueryPlan::Index);
          QueryResult byScan = runQuery(*db, q, QueryPlan::Scan);
          // The values came from a stored row, so at least that row must be found. Without this
          // check, two empty results would count as agreement.
          EXPECT_FALSE(byIndex.rows.empty());
          EXPECT_EQ(sorted(byIndex.rows), sorted(byScan.rows));
          ++lookups;
        }
      }
    }
  }
  // Guards against the filters above skipping nearly everything and leaving the comparison with
  // little to compare.
  EXPECT_GT(lookups, 300u);
}

// The key of testUnicodeComp's 255-character value counts Æ, Þ, ß as one
// position each where the engine counts two: the index still finds its row.
TEST(Query, AKeyCountingExpandingLettersOnceIsFoundThroughTheIndex) {
  LORVANTA_REQUIRE_FIXTURES();
  auto db = openFixture("access/testUnicodeCompV2003.mdb");
  Table t = db->table(u"Table");
  const Column* column = t.def.findColumn(u"Unicode");
  ASSERT_NE(column, nullptr);
  std::u16string longest;
  scanRows(db->pager(), t.def, [&](const RowBytes& r) {
    Value v = decodeColumn(db->pager(), t.def, r, *column);
    // The strict comparison keeps the first of equally long values; returning true lets the scan
    // reach the end of the table.
    if (!v.null && v.text.size() > longest.size()) longest = v.text;
    return true;
  });
  // Confirms that the intended value was found. At 255 characters it is over the limit of 200 in
  // the test above, so that test does not cover it.
  ASSERT_EQ(longest.size(), 255u);
  SelectQuery q{u"Table", {{u"Unicode", longest}}};
  QueryResult byIndex = runQuery(*db, q, QueryPlan::Index);
  // Without this the row could have come from a scan, and the comparison below would prove nothing
  // about the index.
  EXPECT_NE(byIndex.method, "scan");
  EXPECT_EQ(byIndex.rows.size(), 1u);
  EXPECT_EQ(sorted(byIndex.rows), sorted(runQuery(*db, q, QueryPlan::Scan).rows));
}

}  // namespace
}  // namespace lorvanta::jet

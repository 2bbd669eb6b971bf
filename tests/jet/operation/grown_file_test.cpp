// The registration on files grown like the users' (grown_files.h): a full
// key leaf and data page whose maps must be promoted, a three-level key, a
// file past 32,000 pages; and an Access-made file grown through its own maps.
#include <gtest/gtest.h>

#include <fstream>

#include "grown_file_checks.h"
#include "jet/operation/database.h"
#include "jet/operation/query.h"
#include "jet/operation/query_parser.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/update_session.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet::testing {
namespace {

TEST(GrownFiles, FullLeafAt25MbPromotesTblTabelsMapsAndAddsOneRow) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto file = grownFile(Grown::FullLeaf25Mb);
  ASSERT_EQ(ownedMapType(file, u"CopperLeafStorm", u"tblTabel"), 0) << "tblTabel lost its early inline map";
  ASSERT_GT(std::filesystem::file_size(file), 25u << 20);
  expectRegistrationAddsOneRow(file);
}

TEST(GrownFiles, ThreeLevelKeyAt60MbAddsOneRow) {
  LORVANTA_REQUIRE_FIXTURES();
  expectRegistrationAddsOneRow(grownFile(Grown::ThreeLevel60Mb));
}

TEST(GrownFiles, PastThirtyTwoThousandPagesAddsOneRow) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto file = grownFile(Grown::FullLeaf150Mb);
  ASSERT_GT(std::filesystem::file_size(file) / 4096, 32736u);
  auto db = Database::open(openPageFile(file, false), u"CopperLeafStorm");
  EXPECT_EQ(readUsageMap(db->pager(), MapRef{0, 1}, true).type, 1) << "page 1 still holds an inline global map";
  db.reset();
  expectRegistrationAddsOneRow(file);
}

// Access's own maps (inline rows written by Access) taken through
// re-basing and promotion by the insert: what the engine wrote reads back
// the same in both readers and passes every check.
TEST(GrownFiles, AccessMadeTableGrownThroughItsOwnMapsReadsBack) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto file = grownFile(Grown::AccessTable8Mb);
  auto db = Database::open(openPageFile(file, false), u"");
  const Table table = db->table(u"Table1");
  const std::size_t rows = table.def.rowCount;
  EXPECT_EQ(readUsageMap(db->pager(), table.def.ownedPages).type, 1);
  db.reset();
  EXPECT_EQ(exportedRows(file, "Table1").size(), rows);
  EXPECT_EQ(readerRows(file, u"", "Table1").size(), rows);
  expectFileChecksPass(file, u"");
}

// A file at Jet's largest size (made sparse: the pages past the grown ones
// are zero, owned by nobody): the row needs a page, and the refusal says why.
TEST(GrownFiles, AtJetsTwoGigabyteLimitTheRefusalNamesIt) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy target(grownFile(Grown::PromotingCommit));
  const auto before = readBytes(target.database());
  constexpr std::uintmax_t kLimit = 524288ull * 4096;
  std::filesystem::resize_file(target.database(), kLimit);
  const auto messages = registrationMessages(target.folder(), u"CopperLeafStorm");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Insert gagal.\r\n")) << messages[0];
  EXPECT_NE(messages[0].find("2 GB"), std::string::npos) << messages[0];
  EXPECT_EQ(std::filesystem::file_size(target.database()), kLimit);
  std::ifstream in(target.database(), std::ios::binary);
  std::vector<std::uint8_t> head(before.size());
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  EXPECT_TRUE(head == before) << "the refused insert changed the file";
  EXPECT_TRUE(target.leftovers().empty());
}

// The pages one row-missing registration reads, counted by the pager (at most
// 16 at every size): the key's nodes are only passed through, so their map
// bits, on bitmap pages far apart in a big file, are not looked up; only those
// of the pages the insert rewrites are.
TEST(GrownFiles, TheRegistrationReadsAtMostSixteenPages) {
  LORVANTA_REQUIRE_FIXTURES();
  const struct {
    Grown file;
    std::uint64_t pages;
  } cases[] = {{Grown::ThreeLevel60Mb, 12}, {Grown::FullLeaf150Mb, 11}};
  for (const auto& c : cases) {
    TargetCopy target(grownFile(c.file));
    UpdateSession session(target.database(), u"CopperLeafStorm");
    QueryResult found = runQuery(session.database(),
                                 parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = '455'"));
    ASSERT_TRUE(found.rows.empty());
    NewRow row = startRow(found.table);
    assignText(found.table, row, u"KdTab", u"06");
    assignText(found.table, row, u"KdRec", u"455");
    assignText(found.table, row, u"Uraian", u"Surat Setoran Pajak (SSP)");
    assignText(found.table, row, u"Singkat", u"SSP");
    session.insert(found.table, row, 45000.0);
    EXPECT_LE(session.database().pager().counters().pagesRead, c.pages) << target.database();
  }
}

}  // namespace
}  // namespace lorvanta::jet::testing

// A million-row reference table: built through the insert, then checked by the
// engine, mdbtools and the format notes' checker. Labelled "long" (outside the
// default run); how fast it is built belongs to the benchmarks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "create_readers.h"
#include "fixtures.h"
#include "jet/create/create_database.h"
#include "jet/create/create_database_file.h"
#include "jet/operation/query.h"
#include "jet/operation/verify.h"
#include "shapes/table_shapes.h"

namespace lorvanta::jet {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(CreateLongTest, MillionRowTableVerifiesEverywhere) {
  constexpr std::uint64_t kRows = 1000000;
  fs::path file = fs::temp_directory_path() / ("lorvanta_million_" + std::to_string(::getpid()) + ".mdb");
  fs::remove(file);
  create::DatabaseDesign design;
  design.password = u"CopperLeafStorm";
  design.tables.push_back(create::referenceTable(u"tblTabel", kRows));
  create::createDatabase(file, design);

  auto db = Database::open(Pager::open(file, OpenMode::Read), u"CopperLeafStorm");
  VerifyReport report = verifyDatabase(*db);
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
  Table t = db->table(u"tblTabel");
  EXPECT_EQ(t.def.rowCount, kRows);

  // The primary key is at least three levels deep, and a lookup reads a handful of pages.
  std::uint32_t depth = 1;
  for (std::uint32_t page = t.def.realIndexes.at(0).rootPage;; ++depth) {
    auto p = db->pager().page(page);
    if ((*p)[0] == format::kPageIndexLeaf) break;
    page = (*p)[20] | ((*p)[21] << 8) | ((*p)[22] << 16) | (static_cast<std::uint32_t>((*p)[23]) << 24);
  }
  EXPECT_GE(depth, 3u);
  for (std::uint64_t i : {std::uint64_t{0}, kRows / 2, kRows - 1}) {
    auto row = create::referenceRow(i, kRows);
    db->pager().resetCounters();
    QueryResult r = runQuery(*db, parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = '" + row[0] +
                                             u"' AND KdRec = '" + row[1] + u"'"));
    EXPECT_EQ(r.rows.size(), 1u);
    EXPECT_LE(db->pager().counters().pageFetches, 12u);
  }
  EXPECT_TRUE(runQuery(*db, parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = '455'")).rows.empty());

  CommandResult exported = runCommand("mdb-export " + quoteArg(file.string()) + " tblTabel | wc -l");
  EXPECT_EQ(exported.output, std::to_string(kRows + 1) + "\n");
  if (haveFixtures()) {
    CommandResult r = runCommand("python3 " + quoteArg((sharedDir() / "jet4/tools/storage_invariants.py").string()) +
                                 " " + quoteArg(file.string()));
    EXPECT_EQ(r.status, 0) << r.output;
  }
  fs::remove(file);
}

}  // namespace
}  // namespace lorvanta::jet

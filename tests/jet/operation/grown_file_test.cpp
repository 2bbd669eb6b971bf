// The registration on files grown like the users' (grown_files.h): a full
// key leaf and data page whose maps must be promoted, a three-level key, a
// file past 32,000 pages; and an Access-made file grown through its own maps.
#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>
#include <iostream>
#include <string>

#include "grown_file_checks.h"
#include "jet/base/bytes.h"
#include "jet/operation/database.h"
#include "jet/operation/query.h"
#include "jet/operation/query_parser.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/verify.h"
#include "jet/operation/verify_allocation.h"
#include "jet/operation/verify_whole_file.h"
#include "jet/structure/data_page.h"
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

// Made encoded and grown through the engine's insert, as jetcreate's create
// --encode and grow make it: still encoded with its key, and the row goes in
// reading and writing the pages its plain twin's registration does.
TEST(GrownFiles, EncodedFullLeafAt25MbTakesTheRowAsItsPlainTwinDoes) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto encoded = grownFile(Grown::FullLeaf25MbEncoded);
  const auto plain = grownFile(Grown::FullLeaf25Mb);
  EXPECT_EQ(databaseKeyOf(encoded), kGrownDatabaseKey);
  ASSERT_EQ(std::filesystem::file_size(encoded), std::filesystem::file_size(plain));
  PagerCounters counted[2];
  for (int i = 0; i < 2; ++i) {
    TargetCopy target(i == 0 ? encoded : plain);
    std::unique_ptr<Database> session = openForUpdate(target.database(), u"CopperLeafStorm");
    Table table = session->table(u"tblTabel");
    insertRow(*session, table, registrationRow(table), 45000.0);
    counted[i] = session->pager().counters();
    EXPECT_EQ(databaseKeyOf(target.database()), i == 0 ? kGrownDatabaseKey : 0u);
  }
  EXPECT_EQ(counted[0].pagesRead, counted[1].pagesRead);
  EXPECT_EQ(counted[0].pageFetches, counted[1].pageFetches);
  EXPECT_EQ(counted[0].pagesWritten, counted[1].pagesWritten);
  EXPECT_EQ(ownedMapType(encoded, u"CopperLeafStorm", u"tblTabel"), 0) << "tblTabel lost its early inline map";
  expectRegistrationAddsOneRow(encoded);
}

TEST(GrownFiles, ThreeLevelKeyAt60MbAddsOneRow) {
  LORVANTA_REQUIRE_FIXTURES();
  expectRegistrationAddsOneRow(grownFile(Grown::ThreeLevel60Mb));
}

TEST(GrownFiles, PastThirtyTwoThousandPagesAddsOneRow) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto file = grownFile(Grown::FullLeaf150Mb);
  ASSERT_GT(std::filesystem::file_size(file) / 4096, 32736u);
  auto db = Database::open(Pager::open(file, OpenMode::Read), u"CopperLeafStorm");
  EXPECT_EQ(readUsageMap(db->pager(), MapRef{0, 1}, true).type, 1) << "page 1 still holds an inline global map";
  db.reset();
  expectRegistrationAddsOneRow(file);
}

// The peak of this process's resident memory (VmHWM), in KiB.
std::uint64_t peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  }
  return 0;
}

// The whole-file check run after a set-aside journal holds a bounded amount
// however large the file (rows are checked as they are met, not kept): on
// the 150 MB file the process's peak grows by well under 64 MiB.
TEST(GrownFiles, WholeFileCheckStaysUnderItsMemoryBound) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto file = grownFile(Grown::FullLeaf150Mb);
  // The file may have been made in this process: what making it freed goes
  // back to the system (or the check would take it unseen), and the peak
  // starts afresh here.
  malloc_trim(0);
  ASSERT_TRUE(std::ofstream("/proc/self/clear_refs") << "5") << "the peak cannot be reset";
  const std::uint64_t before = peakResidentKiB();
  auto db = Database::open(Pager::open(file, OpenMode::Read), u"CopperLeafStorm");
  CheckState last;
  CheckProgress progress([&](const CheckState& s) { last = s; }, db->pager().pageCount());
  progress.begin();
  const WholeFileReport whole = verifyWholeFile(*db, progress);
  progress.finish();
  // The kernel's counts of resident pages lag by a few pages: a peak may read under `before`.
  const std::uint64_t after = peakResidentKiB();
  const std::uint64_t grewKiB = after > before ? after - before : 0;
  EXPECT_EQ(whole.tables.problems, std::vector<std::string>{});
  EXPECT_EQ(whole.allocation.problems, std::vector<std::string>{});
  EXPECT_GT(whole.tables.rows, 100000u);
  // AddressSanitizer keeps freed memory aside and maps its own: the bound is the program's.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(grewKiB, 64u * 1024) << "the check's peak grew by " << grewKiB / 1024 << " MiB";
#endif
  // One read of the file: progress tells of most of its pages, and what is
  // read twice is only a definition or map the scan has pushed out of the cache.
  EXPECT_GT(last.pagesChecked, last.pages / 2);
  EXPECT_LE(last.pagesChecked, last.pages);
  EXPECT_TRUE(last.finished);
  EXPECT_LE(db->pager().counters().pagesRead, db->pager().pageCount() + 64);
  std::cout << "whole-file check of " << db->pager().pageCount() << " pages: peak +" << grewKiB / 1024
            << " MiB, " << db->pager().counters().pagesRead << " pages read\n";
}

// Access's own maps (inline rows written by Access) taken through
// re-basing and promotion by the insert: what the engine wrote reads back
// the same in both readers and passes every check.
TEST(GrownFiles, AccessMadeTableGrownThroughItsOwnMapsReadsBack) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto file = grownFile(Grown::AccessTable8Mb);
  auto db = Database::open(Pager::open(file, OpenMode::Read), u"");
  const Table table = db->table(u"Table1");
  const std::size_t rows = table.def.rowCount;
  EXPECT_EQ(readUsageMap(db->pager(), table.def.ownedPages).type, 1);
  db.reset();
  EXPECT_EQ(exportedRows(file, "Table1").size(), rows);
  EXPECT_EQ(readerRows(file, u"", "Table1").size(), rows);
  expectFileChecksPass(file, u"");
}

// Page 1's row 0 made a reference map with no bitmap page and, in one slot,
// junk as another library leaves in unused slots: every page counts as in
// use. The new pages land in slot 0, which must get a bitmap page that says
// so of every page the file had, and free only of pages past the end.
TEST(GrownFiles, ReferenceGlobalMapWithEmptySlotsKeepsEveryPageInUse) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto grown = grownFile(Grown::PromotingCommit);
  const struct {
    const char* name;
    std::size_t junkSlot;
  } cases[] = {{"junk in the slot the new pages need", 0}, {"junk in a later slot", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TargetCopy source(grown);
    std::vector<std::uint8_t> bytes = readBytes(source.database());
    const std::uint32_t pagesBefore = static_cast<std::uint32_t>(bytes.size() / format::kPageSize);
    {
      PageData page1;
      std::copy_n(bytes.begin() + format::kPageSize, format::kPageSize, page1.begin());
      RowSlot slot;
      rowBytes(page1, format::kGlobalMapPage, 0, &slot);
      std::uint8_t* row = &bytes[format::kPageSize + slot.start];
      std::fill(row, row + (slot.end - slot.start), 0);
      row[0] = 1;
      putU32(row + 1 + 4 * c.junkSlot, 0x80FFFFFF);
      std::ofstream(source.database(), std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    expectFileChecksPass(source.database(), u"CopperLeafStorm");
    expectRegistrationAddsOneRow(source.database(), [&](const std::filesystem::path& after) {
      auto db = Database::open(Pager::open(after, OpenMode::Read), u"CopperLeafStorm");
      ASSERT_GT(db->pager().pageCount(), pagesBefore) << "the registration added no page";
      const UsageMap global = readUsageMap(db->pager(), MapRef{0, format::kGlobalMapPage}, true);
      EXPECT_EQ(global.type, 1);
      ASSERT_NE(global.bitmapPages.at(0), 0u);
      const auto freeInFile = std::count_if(global.pages.begin(), global.pages.end(),
                                            [&](std::uint32_t p) { return p < db->pager().pageCount(); });
      EXPECT_EQ(freeInFile, 0) << "the first free page is " << global.pages.front();
    });
  }
}

// Sound layouts that other writers leave: page 1's window slid past page 0,
// or bits that call the pages past the end in use though no map owns them.
// Each takes the row with every checker passing, page 1 keeping its kind.
TEST(GrownFiles, GlobalMapsAsOtherWritersLeaveThemTakeTheRow) {
  LORVANTA_REQUIRE_FIXTURES();
  enum class After { SameWindow, LongerRow, Reference };
  const struct {
    const char* name;
    Grown file;
    After after;
  } cases[] = {
      {"window slid, 25 MiB", Grown::SlidWindow25Mb, After::SameWindow},
      {"window slid, 150 MiB", Grown::SlidWindow150Mb, After::SameWindow},
      {"window slid, new page past it", Grown::SlidWindowAtEnd, After::LongerRow},
      {"window slid, new page past it, page 1 full", Grown::SlidWindowFullPageOne, After::Reference},
      {"bits past the end in use", Grown::BitsClearPastEnd, After::SameWindow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = grownFile(c.file);
    const std::uint32_t start = globalMapStart(file);
    const std::size_t length = globalMapRowLength(file);
    ASSERT_EQ(globalMapType(file), 0);
    if (c.file != Grown::BitsClearPastEnd) {
      ASSERT_GT(start, 0u);
    }
    const std::uintmax_t size = std::filesystem::file_size(file);
    expectRegistrationAddsOneRow(file, [&](const std::filesystem::path& after) {
      EXPECT_GT(std::filesystem::file_size(after), size) << "the row took no new page";
      if (c.after == After::Reference) {
        EXPECT_EQ(globalMapType(after), 1);
        return;
      }
      EXPECT_EQ(globalMapType(after), 0);
      EXPECT_EQ(globalMapStart(after), start);
      if (c.after == After::SameWindow) EXPECT_EQ(globalMapRowLength(after), length);
      else EXPECT_GT(globalMapRowLength(after), length);
    });
  }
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
  } cases[] = {{Grown::ThreeLevel60Mb, 12}, {Grown::FullLeaf150Mb, 11}, {Grown::FullLeaf25Mb, 10},
               // A slid window costs nothing more than its Access-grown twin.
               {Grown::SlidWindow25Mb, 10}, {Grown::SlidWindow150Mb, 10},
               // Pages past the end called in use: every table's maps are read (6 pages here).
               {Grown::BitsClearPastEnd, 16}};
  for (const auto& c : cases) {
    TargetCopy target(grownFile(c.file));
    std::unique_ptr<Database> session = openForUpdate(target.database(), u"CopperLeafStorm");
    QueryResult found = runQuery(*session,
                                 parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = '455'"));
    ASSERT_TRUE(found.rows.empty());
    NewRow row = registrationRow(found.table);
    insertRow(*session, found.table, row, 45000.0);
    EXPECT_LE(session->pager().counters().pagesRead, c.pages) << target.database();
  }
}

}  // namespace
}  // namespace lorvanta::jet::testing

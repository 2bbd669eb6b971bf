// Usage maps read by the bit agree with the whole map on every map of every
// fixture and of a grown file; maps written by the insert move their window,
// become reference maps and stay readable, with the global map agreeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fixtures.h"
#include "grown_files.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/database.h"
#include "jet/operation/verify_allocation.h"
#include "jet/structure/data_page_write.h"
#include "jet/structure/global_map.h"
#include "jet/structure/page_allocator.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet::testing {
namespace {

std::vector<MapRef> mapsOf(Database& db) {
  std::vector<MapRef> maps{MapRef{0, format::kGlobalMapPage}};
  for (const auto& entry : db.catalog().tables(true)) {
    const Table t = db.table(entry.name);
    maps.push_back(t.def.ownedPages);
    maps.push_back(t.def.freeSpacePages);
    for (const RealIndex& i : t.def.realIndexes) maps.push_back(i.usageMap);
    for (const LongValueMaps& lv : t.def.longValueMaps) {
      maps.push_back(lv.owned);
      maps.push_back(lv.free);
    }
  }
  std::erase_if(maps, [](const MapRef& m) { return m.empty(); });
  return maps;
}

void expectLookupsAgreeWithWholeMaps(Database& db, const std::string& file) {
  Pager& pager = db.pager();
  for (const MapRef& where : mapsOf(db)) {
    SCOPED_TRACE(file + ": map at page " + std::to_string(where.page) + " row " + std::to_string(where.row));
    const std::vector<std::uint32_t> pages = readUsageMap(pager, where, true).pages;
    const std::set<std::uint32_t> set(pages.begin(), pages.end());
    for (std::uint32_t p = 0; p < pager.pageCount(); ++p) ASSERT_EQ(mapHolds(pager, where, p), set.count(p) > 0) << p;
    // Many pages at once, across bitmap pages: all held, or the one that is not named.
    EXPECT_EQ(firstPageNotInMap(pager, where, pages), std::nullopt);
    for (std::uint32_t p = pager.pageCount() / 2; p < pager.pageCount(); ++p) {
      if (set.count(p)) continue;
      std::vector<std::uint32_t> withOneMore = pages;
      withOneMore.insert(std::upper_bound(withOneMore.begin(), withOneMore.end(), p), p);
      EXPECT_EQ(firstPageNotInMap(pager, where, withOneMore), p);
      break;
    }
    // Walking down from the end visits exactly the map's pages, newest first.
    std::vector<std::uint32_t> walked;
    for (auto p = lastMapPageBelow(pager, where, pager.pageCount()); p; p = lastMapPageBelow(pager, where, *p)) {
      walked.push_back(*p);
    }
    std::reverse(walked.begin(), walked.end());
    EXPECT_EQ(walked, pages);
  }
}

TEST(UsageMaps, LookupsByTheBitAgreeWithWholeMapsOnEveryFixtureAndGrownFiles) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const std::string& fixture : allFixtures()) {
    auto db = openFixture(fixture);
    expectLookupsAgreeWithWholeMaps(*db, fixture);
  }
  // The second has maps past one bitmap page's 32736 pages.
  const std::pair<Grown, std::u16string> grownFiles[] = {{Grown::AccessTable8Mb, u""},
                                                          {Grown::FullLeaf150Mb, u"CopperLeafStorm"}};
  for (const auto& [file, password] : grownFiles) {
    const auto grown = grownFile(file);
    auto db = Database::open(Pager::open(grown, OpenMode::Read), password);
    expectLookupsAgreeWithWholeMaps(*db, grown.string());
  }
}

// Pages given to an Access-made inline owned map (start 0, 512 pages) one after
// another: inside the window; then one that all its pages and the new one
// cannot share a window with, so the map becomes a reference map; the
// free-space map, holding only new pages, moves its window instead.
TEST(UsageMaps, InlineMapsMoveTheirWindowOrBecomeReferenceMaps) {
  LORVANTA_REQUIRE_FIXTURES();
  auto db = openBytes(readBytes(fixturesDir() / "access/V2000_no-password.mdb"), u"");
  Pager& pager = db->pager();
  const Table t = db->table(u"Table1");
  const std::uint32_t fileEnd = pager.pageCount();
  const std::vector<std::uint32_t> early = readUsageMap(pager, t.def.ownedPages).pages;
  ASSERT_EQ(readUsageMap(pager, t.def.ownedPages).type, 0);
  ASSERT_EQ(readUsageMap(pager, t.def.freeSpacePages).type, 0);
  pager.begin();
  for (std::uint32_t p : readUsageMap(pager, t.def.freeSpacePages).pages) setPageInMap(pager, t.def.freeSpacePages, p, false);
  AppendingPageAllocator allocator(pager);
  std::vector<std::uint32_t> added;
  while (pager.pageCount() < 600) {
    // As the insert does: the full page leaves the free-space map, the new one enters it.
    if (!added.empty()) setPageInMap(pager, t.def.freeSpacePages, added.back(), false);
    added.push_back(allocator.allocate(t.def.ownedPages));
    setPageInMap(pager, t.def.freeSpacePages, added.back(), true);
  }
  const UsageMap owned = readUsageMap(pager, t.def.ownedPages);
  EXPECT_EQ(owned.type, 1);
  std::vector<std::uint32_t> expected = early;
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(owned.pages, expected);
  ASSERT_NE(owned.bitmapPages.at(0), 0u);
  EXPECT_EQ((*pager.page(owned.bitmapPages[0]))[0], format::kPageUsageBitmap);

  setPageInMap(pager, t.def.freeSpacePages, 3, false);  // outside the window: nothing to clear
  const UsageMap free = readUsageMap(pager, t.def.freeSpacePages);
  EXPECT_EQ(free.type, 0);
  EXPECT_EQ(free.pages, std::vector<std::uint32_t>{added.back()});
  EXPECT_LE(free.startPage, added.back());
  EXPECT_GT(free.startPage + 512, 599u);
  EXPECT_EQ(free.startPage % 8, 0u);

  // Every page now in the file is in use in the global map, bitmap page included.
  const UsageMap global = readUsageMap(pager, MapRef{0, format::kGlobalMapPage}, true);
  EXPECT_TRUE(std::none_of(global.pages.begin(), global.pages.end(), [&](std::uint32_t p) { return p >= fileEnd; }));
  pager.rollback();
}

// Page 1's inline row lengthened until the page is full, then the global map
// becomes a reference map: every page in the file in use, every page past it free.
TEST(UsageMaps, GlobalMapLengthensThenBecomesAReferenceMap) {
  LORVANTA_REQUIRE_FIXTURES();
  auto db = openBytes(readBytes(fixturesDir() / "tblTabel-missing.mdb"));
  Pager& pager = db->pager();
  const MapRef global{0, format::kGlobalMapPage};
  const std::set<std::uint32_t> freeBefore = [&] {
    const auto pages = readUsageMap(pager, global, true).pages;
    return std::set<std::uint32_t>(pages.begin(), pages.end());
  }();
  pager.begin();
  std::size_t longest = 0;
  while (locateMapRow(pager, global).type == 0) {
    const std::uint32_t page = pager.append();
    markUsedInGlobalMap(pager, page);
    if (locateMapRow(pager, global).type == 0) longest = std::max(longest, locateMapRow(pager, global).length());
  }
  EXPECT_GT(longest, 3900u) << "page 1 was not filled before the map changed type";
  EXPECT_GT(pager.pageCount(), 32000u);
  const MapRow row = locateMapRow(pager, global);
  EXPECT_EQ(row.length(), 69u);
  for (std::uint32_t p = 0; p < pager.pageCount() + 100; ++p) {
    const bool free = mapHolds(pager, global, p);
    ASSERT_EQ(free, p >= pager.pageCount() || freeBefore.count(p) > 0) << "page " << p;
  }
  pager.rollback();
}

// Page 1 re-laid with row 0 cut to 9 bytes (32 pages), shorter than the
// file: the reader takes the pages past the row as in use. The first page
// appended past it lengthens the row; the new bits must not free them.
TEST(UsageMaps, GlobalMapShorterThanTheFileKeepsThePagesPastItInUse) {
  LORVANTA_REQUIRE_FIXTURES();
  std::vector<std::uint8_t> bytes = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  ASSERT_GT(bytes.size() / format::kPageSize, 32u);
  {
    PageData page1;
    std::copy_n(bytes.begin() + format::kPageSize, format::kPageSize, page1.begin());
    RowSlot first, second;
    const auto row0 = rowBytes(page1, 1, 0, &first);
    const auto row1 = rowBytes(page1, 1, 1, &second);
    const std::vector<std::uint8_t> shortRow(row0.begin(), row0.begin() + 9);
    const std::vector<std::uint8_t> keep(row1.begin(), row1.end());
    PageData out{};
    initDataPage(out, 1);
    placeRow(out, shortRow);
    placeRow(out, keep);
    std::copy(out.begin(), out.end(), bytes.begin() + format::kPageSize);
  }
  auto db = openBytes(bytes);
  Pager& pager = db->pager();
  const MapRef global{0, format::kGlobalMapPage};
  const auto freeBefore = readUsageMap(pager, global, true).pages;
  pager.begin();
  const std::uint32_t page = pager.append();
  markUsedInGlobalMap(pager, page);
  EXPECT_GT(locateMapRow(pager, global).length(), 9u);
  EXPECT_EQ(readUsageMap(pager, global, true).pages, freeBefore);
  EXPECT_TRUE(mapHolds(pager, global, page + 1));
  pager.rollback();
}

// A reference map's bitmap page marked free in the global map (so that a
// writer could hand it out again) is reported by the allocation check.
TEST(UsageMaps, AllocationCheckFindsABitmapPageMarkedFree) {
  LORVANTA_REQUIRE_FIXTURES();
  std::vector<std::uint8_t> bytes = readBytes(grownFile(Grown::PromotingCommit));
  std::uint32_t bitmap = 0;
  {
    auto db = openBytes(bytes);
    EXPECT_TRUE(verifyAllocation(*db).ok());
    const UsageMap owned = readUsageMap(db->pager(), db->table(u"Filler").def.ownedPages);
    ASSERT_EQ(owned.type, 1);
    bitmap = owned.bitmapPages.at(0);
    const MapRow global = locateMapRow(db->pager(), MapRef{0, format::kGlobalMapPage});
    ASSERT_EQ(global.type, 0);
    bytes[4096 + global.bitsAt() + bitmap / 8] |= static_cast<std::uint8_t>(1u << (bitmap % 8));
  }
  auto db = openBytes(bytes);
  const VerifyReport report = verifyAllocation(*db);
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.problems.front().find("page " + std::to_string(bitmap)), std::string::npos) << report.problems.front();
  EXPECT_NE(report.problems.front().find("usage bitmap"), std::string::npos) << report.problems.front();
}

// A map row whose slot claims bytes past its page (the row before it starts
// beyond 4096) is refused before its type byte is read (found by the fuzzer).
TEST(UsageMaps, ARowEndingPastItsPageIsRefused) {
  std::vector<std::uint8_t> bytes(2 * format::kPageSize, 0);
  std::uint8_t* page = &bytes[format::kPageSize];
  page[0] = format::kPageData;
  page[1] = 0x01;
  putU16(page + format::kDataRowCount, 3);
  putU16(page + format::kDataRowOffsets, 0x0F00);
  putU16(page + format::kDataRowOffsets + 2, 0x1300);
  putU16(page + format::kDataRowOffsets + 4, 0x1200);
  Pager pager(std::make_unique<InMemoryFile>(bytes));
  try {
    readUsageMap(pager, MapRef{2, 1});
    ADD_FAILURE() << "read a map row outside its page";
  } catch (const JetError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
  }
}

}  // namespace
}  // namespace lorvanta::jet::testing

/*
 * Sets or clears one page's bit in a usage map, working on pages staged in the pager. setPageInMap
 * locates the row and branches on its type. An inline map is changed in place when the page lies
 * in its window; otherwise a set moves the window or, if the pages spread too far, promotes the
 * map to references, while a clear does nothing. A reference map gets a bitmap page when a bit is
 * first set under an unused slot, and that page is marked used in the global map as well.
 */
#include "jet/structure/usage_map_write.h"

#include <algorithm>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/structure/global_map.h"

namespace lorvanta::jet {

namespace {

constexpr std::size_t kBitmapHeader = 4;
constexpr std::uint32_t kPerBitmap = format::kPagesPerBitmapPage;

// The result ascends, and callers depend on it: setInline takes front() as the lowest page, and
// both it and promote take back() as the highest.
std::vector<std::uint32_t> inlinePages(const Pager& pager, const std::uint8_t* bits, std::size_t bytes,
                                       std::uint32_t start) {
  std::vector<std::uint32_t> pages;
  for (std::uint32_t k = 0; k < bytes * 8; ++k) {
    if (bitAt(bits, k) && pager.contains(start + k)) pages.push_back(start + k);
  }
  return pages;
}

// Type 0 to type 1: the row keeps its length and now names bitmap pages, one
// per slot of 32,736 pages that holds any of `pages`.
void promote(Pager& pager, const MapRef& where, const MapRow& row, const std::vector<std::uint32_t>& pages) {
  // Checked before the row is staged. `pages` must be ascending and not empty, as it is when
  // setInline passes it with the new page included. A 69-byte row has 64 bitmap bytes for 512
  // pages inline, but 17 slots as type 1, enough for 556,512 pages.
  if (pages.back() / kPerBitmap >= row.slots()) {
    refuseMap(where, "has no slot for page " + std::to_string(pages.back()));
  }
  {
    PageData& staged = pager.stage(where.page);
    staged[row.slot.start] = 1;
    // The old start page and bits have to go, or they would be read as slot references; zero marks
    // a slot unused.
    std::fill_n(&staged[row.slot.start + 1], row.length() - 1, 0);
  }
  std::vector<std::uint32_t> bitmaps(row.slots(), 0);
  for (std::uint32_t p : pages) {
    std::uint32_t& bitmap = bitmaps[p / kPerBitmap];
    if (bitmap == 0) {
      bitmap = appendBitmapPage(pager, false);
      markUsedInGlobalMap(pager, bitmap);
      // The row's place and length have not changed, so `row` still gives the right slot addresses
      // after the switch of type.
      putU32(&pager.stage(where.page)[row.slotAt(p / kPerBitmap)], bitmap);
    }
    putBit(&pager.stage(bitmap)[kBitmapHeader], p % kPerBitmap, true);
  }
}

void setInline(Pager& pager, const MapRef& where, const MapRow& row, std::uint32_t page, bool inMap) {
  const PageRef keep = pager.page(where.page);
  const PageData& current = *keep;
  const std::size_t bytes = row.inlineBytes();
  const std::uint32_t start = ByteView(current, where.page).u32(row.slot.start + 1);
  const auto capacity = static_cast<std::uint32_t>(8 * bytes);
  if (page >= start && page - start < capacity) {
    putBit(&pager.stage(where.page)[row.bitsAt()], page - start, inMap);
    return;
  }
  if (!inMap) return;  // outside the window: not in the map already
  std::vector<std::uint32_t> pages = inlinePages(pager, &current[row.bitsAt()], bytes, start);
  // The page lies outside the old window, so it cannot be in the list already; upper_bound keeps
  // the order.
  pages.insert(std::upper_bound(pages.begin(), pages.end(), page), page);
  // Move the window when every page it holds and the new one fit in it.
  const std::uint32_t newStart = pages.front() / 8 * 8;
  // The start is rounded down to a multiple of 8: a lowest page of 1003 gives 1000. With 512 bits
  // the highest page may then be 1511, and 1512 leads to promotion.
  if (pages.back() - newStart >= capacity) {
    promote(pager, where, row, pages);
    return;
  }
  PageData& staged = pager.stage(where.page);
  putU32(&staged[row.slot.start + 1], newStart);
  // The old bits are already copied into `pages`, so the row can be cleared and every bit set
  // again relative to the new start.
  std::fill_n(&staged[row.bitsAt()], bytes, 0);
  for (std::uint32_t p : pages) putBit(&staged[row.bitsAt()], p - newStart, true);
}

void setReference(Pager& pager, const MapRef& where, const MapRow& row, std::uint32_t page, bool inMap) {
  const std::uint32_t j = page / kPerBitmap;
  if (j >= row.slots()) {
    // A page without a slot is not in the map, so clearing it is already done; only setting it is
    // refused.
    if (!inMap) return;
    refuseMap(where, "has no slot for page " + std::to_string(page));
  }
  std::uint32_t ref = bitmapPageOf(pager, where, row, j);
  if (ref == 0) {
    // Clearing never allocates a bitmap page. In turn, a bitmap page whose last bit is cleared
    // stays referenced by its slot.
    if (!inMap) return;
    ref = appendBitmapPage(pager, false);
    markUsedInGlobalMap(pager, ref);
    putU32(&pager.stage(where.page)[row.slotAt(j)], ref);
  }
  putBit(&pager.stage(ref)[kBitmapHeader], page % kPerBitmap, inMap);
}

}  // namespace

[[noreturn]] void refuseMap(const MapRef& where, const std::string& why) {
  throwError(ErrorKind::Unsupported, "The usage map at page " + std::to_string(where.page) + " row " +
                                         std::to_string(where.row) + " " + why +
                                         ": a map laid out so cannot be extended by this program (the file is "
                                         "not damaged); nothing was written.");
}

std::uint32_t appendPage(Pager& pager) {
  // Tested before the append, so a refusal leaves the page count as it was.
  if (pager.pageCount() >= format::kMaxPages) {
    throwError(ErrorKind::Unsupported,
               "The database has reached Jet's largest size, 2 GB (524,288 pages of 4096 bytes), and the new row "
               "needs another page; nothing was written.");
  }
  return pager.append();
}

std::uint32_t appendBitmapPage(Pager& pager, bool allFree) {
  const std::uint32_t page = appendPage(pager);
  PageData& bitmap = pager.stage(page);
  bitmap[0] = format::kPageUsageBitmap;
  bitmap[1] = 0x01;
  if (allFree) std::fill(bitmap.begin() + kBitmapHeader, bitmap.end(), 0xFF);
  return page;
}

void setPageInMap(Pager& pager, const MapRef& where, std::uint32_t page, bool inMap) {
  if (where.empty()) throwError(ErrorKind::Unsupported, "A page was given to a missing usage map.");
  const MapRow row = locateMapRow(pager, where);
  if (row.type == 0) setInline(pager, where, row, page, inMap);
  else setReference(pager, where, row, page, inMap);
}

}  // namespace lorvanta::jet

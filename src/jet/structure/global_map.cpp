#include "jet/structure/global_map.h"

#include <algorithm>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/structure/usage_map.h"
#include "jet/structure/usage_map_write.h"

namespace lorvanta::jet {

namespace {

constexpr MapRef kGlobal{0, format::kGlobalMapPage};
constexpr std::size_t kBitmapHeader = 4;
constexpr std::uint32_t kPerBitmap = format::kPagesPerBitmapPage;
// A reference row as Access writes map rows: 69 bytes, 17 slots (557,000 pages).
constexpr std::size_t kReferenceRow = 69;

// Re-lays the rows of a data page with row `which` made `length` bytes long
// (new bytes `fill`), keeping every slot number and flag. False when the page
// has no room.
bool resizeRow(PageData& page, std::uint32_t pageNumber, std::uint32_t which, std::size_t length,
               std::uint8_t fill) {
  std::vector<RowSlot> slots = readRowSlots(page, pageNumber);
  std::size_t used = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) used += i == which ? length : slots[i].end - slots[i].start;
  const std::size_t tableEnd = format::kDataRowOffsets + 2 * slots.size();
  if (tableEnd + used > format::kPageSize) return false;
  PageData out = page;
  std::size_t top = format::kPageSize;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const RowSlot& s = slots[i];
    const std::size_t old = s.end - s.start;
    const std::size_t now = i == which ? length : old;
    top -= now;
    std::copy_n(page.begin() + s.start, std::min(old, now), out.begin() + static_cast<std::ptrdiff_t>(top));
    if (now > old) std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(top + old), now - old, fill);
    putU16(&out[format::kDataRowOffsets + 2 * i], static_cast<std::uint16_t>(top | s.flags));
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(tableEnd), out.begin() + static_cast<std::ptrdiff_t>(top), 0);
  putU16(&out[format::kDataFreeSpace], static_cast<std::uint16_t>(top - tableEnd));
  page = out;
  return true;
}

std::uint32_t windowStart(Pager& pager, const MapRow& row) {
  return ByteView(*pager.page(kGlobal.page), kGlobal.page).u32(row.slot.start + 1);
}

// Every page of the file in use, as the inline row says inside its window and
// as every other page is taken: those before a window that another writer
// slid forward are not known to be free, and those past it were appended in
// this transaction, each being used.
std::vector<bool> usedPages(Pager& pager, const MapRow& row) {
  PageRef page1 = pager.page(kGlobal.page);
  const std::uint32_t start = windowStart(pager, row);
  const auto capacity = static_cast<std::uint32_t>(8 * row.inlineBytes());
  std::vector<bool> used(pager.pageCount(), true);
  for (std::uint32_t k = 0; k < capacity && std::uint64_t{start} + k < used.size(); ++k) {
    used[start + k] = !bitAt(page1->data() + row.bitsAt(), k);
  }
  return used;
}

// The inline row cannot grow: it becomes a reference row over bitmap pages
// that cover the whole file, their own pages included.
void promoteGlobalMap(Pager& pager, const MapRow& row) {
  std::vector<bool> used = usedPages(pager, row);
  if (!resizeRow(pager.stage(kGlobal.page), kGlobal.page, kGlobal.row, kReferenceRow, 0)) {
    refuseMap(kGlobal, "cannot be rewritten as a reference map");
  }
  const MapRow shortRow = locateMapRow(pager, kGlobal);
  {
    PageData& page1 = pager.stage(kGlobal.page);
    page1[shortRow.slot.start] = 1;
    std::fill_n(&page1[shortRow.slot.start + 1], kReferenceRow - 1, 0);
  }
  std::vector<std::uint32_t> bitmaps;
  while (bitmaps.size() * kPerBitmap < pager.pageCount()) {
    if (bitmaps.size() >= shortRow.slots()) refuseMap(kGlobal, "has no slot for page " + std::to_string(pager.pageCount()));
    bitmaps.push_back(appendBitmapPage(pager, true));
    putU32(&pager.stage(kGlobal.page)[shortRow.slotAt(bitmaps.size() - 1)], bitmaps.back());
  }
  used.resize(pager.pageCount(), true);
  for (std::uint32_t p = 0; p < used.size(); ++p) {
    if (used[p]) putBit(&pager.stage(bitmaps[p / kPerBitmap])[kBitmapHeader], p % kPerBitmap, false);
  }
}

// A slot with no bitmap page says none of its pages is free: its new bitmap
// page must say the same of every page in the file, and free only past it.
void markUsedInReference(Pager& pager, const MapRow& row, std::uint32_t page) {
  const std::uint32_t j = page / kPerBitmap;
  if (j >= row.slots()) refuseMap(kGlobal, "has no slot for page " + std::to_string(page));
  std::uint32_t ref = bitmapPageOf(pager, kGlobal, row, j);
  const bool fresh = ref == 0;
  if (fresh) {
    ref = appendBitmapPage(pager, true);
    putU32(&pager.stage(kGlobal.page)[row.slotAt(j)], ref);
    std::uint8_t* bits = &pager.stage(ref)[kBitmapHeader];
    for (std::uint32_t p = j * kPerBitmap; p < pager.pageCount() && p < (j + 1) * kPerBitmap; ++p) {
      putBit(bits, p - j * kPerBitmap, false);
    }
  }
  putBit(&pager.stage(ref)[kBitmapHeader], page % kPerBitmap, false);
  if (fresh) markUsedInGlobalMap(pager, ref);
}

}  // namespace

void markUsedInGlobalMap(Pager& pager, std::uint32_t page) {
  MapRow row = locateMapRow(pager, kGlobal);
  if (row.type == 1) {
    markUsedInReference(pager, row, page);
    return;
  }
  // A page before the window is in use as the map is read already.
  const std::uint32_t start = windowStart(pager, row);
  if (page < start) return;
  const std::uint32_t k = page - start;
  if (k >= 8 * row.inlineBytes()) {
    // As Access does: lengthen the row in 4-byte steps. Pages past the row
    // were in use, as the reader takes them: the new bits say so of the pages
    // in the file, and free of those past its end.
    const std::uint32_t oldCapacity = static_cast<std::uint32_t>(8 * row.inlineBytes());
    const std::size_t needed = k / 8 + 1 - row.inlineBytes();
    const std::size_t extra = (needed + 3) / 4 * 4;
    if (!resizeRow(pager.stage(kGlobal.page), kGlobal.page, kGlobal.row, row.length() + extra, 0xFF)) {
      promoteGlobalMap(pager, row);
      return;
    }
    row = locateMapRow(pager, kGlobal);
    std::uint8_t* bits = &pager.stage(kGlobal.page)[row.bitsAt()];
    for (std::uint32_t q = oldCapacity; q < 8 * row.inlineBytes() && start + q < pager.pageCount(); ++q) {
      putBit(bits, q, false);
    }
  }
  putBit(&pager.stage(kGlobal.page)[row.bitsAt()], k, false);
}

}  // namespace lorvanta::jet

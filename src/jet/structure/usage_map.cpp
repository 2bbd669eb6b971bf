/*
 * Decodes usage maps, which record a set of pages as bits, either inline in one row of a data page
 * or on bitmap pages that the row refers to. The map readers start with locateMapRow, which checks
 * the row's bounds and type, so later arithmetic on its length cannot underflow. Type 0 then
 * counts bits from the row's start page, while type 1 resolves its slots through bitmapPageOf.
 * readUsageMap expands a whole map into a page list; the bit queries stop as soon as they have an
 * answer.
 */
#include "jet/structure/usage_map.h"

#include <algorithm>
#include <string>

#include "jet/base/bytes.h"

namespace lorvanta::jet {

namespace {

// Bytes ahead of the bits on a bitmap page; the other 4092 bytes give the 32,736 bits that one
// slot covers.
constexpr std::size_t kBitmapHeader = 4;

// Appends in ascending page order, since bytes go up and bits run from the lowest: with firstPage
// 800, bit 3 of byte 2 is page 819.
void addBits(ByteView bits, std::uint32_t firstPage, std::uint32_t pageCount,
             bool allowBeyondEnd, UsageMap& map) {
  for (std::size_t i = 0; i < bits.size(); ++i) {
    std::uint8_t byte = bits.u8(i);
    for (int k = 0; byte && k < 8; ++k) {
      if (!(byte & (1u << k))) continue;
      // Summed in 64 bits, so that a start page near 2^32 cannot wrap round to a small page number
      // and pass the check below.
      std::uint64_t page = firstPage + 8ull * i + static_cast<unsigned>(k);
      if (page >= pageCount) {
        if (allowBeyondEnd) continue;
        throwCorrupt("the usage map lists page " + std::to_string(page) +
                         ", beyond the end of the file (" + std::to_string(pageCount) + " pages)",
                     bits.page(), bits.base() + i);
      }
      map.pages.push_back(static_cast<std::uint32_t>(page));
    }
  }
}

// The highest set bit below `limit` among `count` bits, or -1.
std::int64_t lastBitBelow(const std::uint8_t* bits, std::uint32_t count, std::uint32_t limit) {
  // `limit` is exclusive. With 32,736 bits and limit 19, the first loop tests bits 18, 17 and 16,
  // then the second skips back over empty bytes from byte 1.
  std::uint32_t k = std::min(count, limit);
  while (k > 0 && k % 8 != 0) {
    --k;
    if (bitAt(bits, k)) return k;
  }
  for (std::uint32_t byte = k / 8; byte-- > 0;) {
    if (!bits[byte]) continue;
    for (int b = 7; b >= 0; --b) {
      if (bits[byte] & (1u << b)) return 8 * byte + static_cast<std::uint32_t>(b);
    }
  }
  return -1;
}

}  // namespace

MapRow locateMapRow(Pager& pager, const MapRef& where) {
  // Only this row's slot and the one before it: the rest of the page is the
  // consistency check's business, not every lookup's.
  PageRef page = pager.page(where.page);
  checkDataPage(*page, where.page, 0);
  ByteView view(*page, where.page, 0, "usage map page");
  const std::uint16_t count = view.u16(format::kDataRowCount);
  if (where.row >= count || count > format::kMaxRowsPerPage) {
    throwCorrupt("a reference to usage map row " + std::to_string(where.row) + " of a page with " +
                     std::to_string(count) + " rows",
                 where.page, format::kDataRowCount);
  }
  const std::size_t at = format::kDataRowOffsets + 2u * where.row;
  const std::uint16_t word = view.u16(at);
  MapRow row;
  row.slot.flags = word & 0xE000;
  row.slot.start = word & format::kRowOffsetMask;
  // Rows are packed from the page's end towards its start, so a row ends where the row before it
  // starts, and row 0 ends with the page.
  row.slot.end = where.row == 0 ? static_cast<std::uint16_t>(format::kPageSize)
                                : static_cast<std::uint16_t>(view.u16(at - 2) & format::kRowOffsetMask);
  const std::size_t tableEnd = format::kDataRowOffsets + 2u * count;
  // Start and end are compared before length() is called, because length() subtracts them. The
  // five-byte minimum keeps inlineBytes() from going below zero and leaves a type 1 row at least
  // one slot.
  if (!row.slot.live() || row.slot.start < tableEnd || row.slot.start > row.slot.end ||
      row.slot.end > format::kPageSize || row.length() < MapRow::kInlineHeader) {
    throwCorrupt("the usage map row is deleted, too short or outside its page", where.page, at);
  }
  row.type = (*page)[row.slot.start];
  if (row.type > 1) throwCorrupt("unknown usage map type " + std::to_string(row.type), where.page, row.slot.start);
  return row;
}

std::uint32_t bitmapPageOf(Pager& pager, const MapRef& where, const MapRow& row, std::size_t slot) {
  // A slot past the row's end reads as unused, so callers may derive the slot straight from a page
  // number.
  if (slot >= row.slots()) return 0;
  const std::uint32_t ref = ByteView(*pager.page(where.page), where.page).u32(row.slotAt(slot));
  // Unused slots hold 0; some writers leave junk at 2^31 or more in them. A
  // slot inside Jet's range but past the file says the file lost pages.
  if (ref == 0 || ref >= format::kJunkMapSlot) return 0;
  if (ref >= pager.pageCount()) {
    throwCorrupt("the usage map refers to its bitmap page at page " + std::to_string(ref) +
                     ", past the end of the file (" + std::to_string(pager.pageCount()) + " pages)",
                 where.page, row.slotAt(slot));
  }
  if ((*pager.page(ref))[0] != format::kPageUsageBitmap) {
    throwCorrupt("the usage map refers to page " + std::to_string(ref) + ", which is not a usage bitmap page",
                 where.page, row.slotAt(slot));
  }
  return ref;
}

UsageMap readUsageMap(Pager& pager, MapRef where, bool allowBeyondEnd) {
  UsageMap map;
  map.where = where;
  const MapRow row = locateMapRow(pager, where);
  PageRef page = pager.page(where.page);
  ByteView bytes(std::span<const std::uint8_t>(*page).subspan(row.slot.start, row.length()), where.page,
                 row.slot.start, "usage map");
  map.type = row.type;
  if (map.type == 0) {
    map.startPage = bytes.u32(1);
    ByteView bits = bytes.sub(MapRow::kInlineHeader, row.inlineBytes());
    map.bitCapacity = static_cast<std::uint32_t>(bits.size() * 8);
    addBits(bits, map.startPage, pager.pageCount(), allowBeyondEnd, map);
    return map;
  }
  for (std::size_t i = 0; i < row.slots(); ++i) {
    const std::uint32_t ref = bitmapPageOf(pager, where, row, i);
    // Unused slots are recorded as 0 too, so that an index into bitmapPages stays the slot number.
    map.bitmapPages.push_back(ref);
    if (ref == 0) continue;
    PageRef bitmap = pager.page(ref);
    ByteView bits(std::span<const std::uint8_t>(*bitmap).subspan(kBitmapHeader), ref, kBitmapHeader, "usage bitmap");
    // Slot i starts at page i x 32,736, so the first bit under slot 2 is page 65,472.
    addBits(bits, static_cast<std::uint32_t>(i * format::kPagesPerBitmapPage), pager.pageCount(),
            allowBeyondEnd, map);
  }
  return map;
}

bool mapHolds(Pager& pager, const MapRef& where, std::uint32_t page) {
  return !firstPageNotInMap(pager, where, std::span(&page, 1));
}

std::optional<std::uint32_t> firstPageNotInMap(Pager& pager, const MapRef& where,
                                               std::span<const std::uint32_t> pages) {
  const MapRow row = locateMapRow(pager, where);
  if (row.type == 0) {
    PageRef map = pager.page(where.page);
    const std::uint32_t start = ByteView(*map, where.page).u32(row.slot.start + 1);
    for (std::uint32_t page : pages) {
      // `page < start` comes first because the unsigned subtraction would wrap. With start 800 and
      // 64 bitmap bytes, pages 800 to 1311 can be held; others count as clear.
      if (page < start || page - start >= 8 * row.inlineBytes() || !bitAt(map->data() + row.bitsAt(), page - start)) {
        return page;
      }
    }
    return std::nullopt;
  }
  // No page number yields this slot, so the first page always looks up its bitmap. Pages out of
  // order still get a right answer, at the cost of looking a slot up again.
  std::size_t slot = SIZE_MAX;
  PageRef bitmap;
  for (std::uint32_t page : pages) {
    if (page / format::kPagesPerBitmapPage != slot) {
      slot = page / format::kPagesPerBitmapPage;
      const std::uint32_t ref = bitmapPageOf(pager, where, row, slot);
      bitmap = ref == 0 ? nullptr : pager.page(ref);
    }
    // A slot without a bitmap page holds none of its pages, hence the null test.
    if (!bitmap || !bitAt(bitmap->data() + kBitmapHeader, page % format::kPagesPerBitmapPage)) return page;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> lastMapPageBelow(Pager& pager, const MapRef& where, std::uint32_t below) {
  // Clipping to the page count keeps bits past the end of the file from being returned.
  below = std::min(below, pager.pageCount());
  const MapRow row = locateMapRow(pager, where);
  if (row.type == 0) {
    PageRef map = pager.page(where.page);
    const std::uint32_t start = ByteView(*map, where.page).u32(row.slot.start + 1);
    if (below <= start) return std::nullopt;
    const std::int64_t k = lastBitBelow(map->data() + row.bitsAt(), static_cast<std::uint32_t>(8 * row.inlineBytes()),
                                        below - start);
    if (k < 0) return std::nullopt;
    return start + static_cast<std::uint32_t>(k);
  }
  // Zero would wrap in `below - 1`.
  if (below == 0) return std::nullopt;
  constexpr std::uint32_t kPer = format::kPagesPerBitmapPage;
  // Starts at the slot of page `below - 1`: for 40,000 that is slot 1 with limit 7,264, then slot
  // 0, whose limit of 40,000 lastBitBelow cuts to the 32,736 bits there are.
  for (std::uint32_t slot = (below - 1) / kPer + 1; slot-- > 0;) {
    const std::uint32_t ref = bitmapPageOf(pager, where, row, slot);
    if (ref == 0) continue;
    const std::int64_t k = lastBitBelow(pager.page(ref)->data() + kBitmapHeader, kPer, below - slot * kPer);
    if (k >= 0) return slot * kPer + static_cast<std::uint32_t>(k);
  }
  return std::nullopt;
}

}  // namespace lorvanta::jet

/*
 * Appends pages to the file and keeps the usage map bits in step with them. A map is one row of a
 * data page: type 0 holds a start page and a bitmap in the row itself, type 1 holds page numbers
 * of separate bitmap pages. allocate appends a page, clears its bit in the global map and then
 * sets it in the owner's map through setPageInMap, which picks the routine by type. A reference
 * map may need a bitmap page of its own, and that page is also taken out of the global map.
 * Changes go to staged pages, so they last only if the pager's transaction is committed.
 */
#include "jet/page_allocator.h"

#include <algorithm>
#include <string>

#include "jet/bytes.h"
#include "jet/data_page.h"
#include "jet/error.h"

namespace lorvanta::jet {

namespace {

constexpr std::size_t kInlineBitmap = 5;  // type byte + u32 start page
// Bit 0 of a bitmap page is in the byte after this header.
constexpr std::uint32_t kBitmapPageHeader = 4;

[[noreturn]] void refuse(const MapRef& where, const std::string& why) {
  throwError(ErrorKind::Unsupported, "The usage map at page " + std::to_string(where.page) +
                                         " row " + std::to_string(where.row) + " " + why +
                                         "; nothing was written.");
}

struct MapRow {
  RowSlot slot;
  std::uint8_t type = 0;
  std::size_t length() const { return slot.end - slot.start; }
};

// Row positions found here go stale as soon as the page is laid out again, so a caller that
// lengthens a row must call this again.
MapRow locate(Pager& pager, const MapRef& where) {
  PageRef page = pager.page(where.page);
  checkDataPage(*page, where.page, 0);
  MapRow row;
  rowBytes(*page, where.page, where.row, &row.slot);
  // Five bytes is also the least a reference map can use: the type byte and one page number.
  if (!row.slot.live() || row.length() < kInlineBitmap) {
    throwCorrupt("the usage map row is deleted or too short", where.page, row.slot.start);
  }
  row.type = (*page)[row.slot.start];
  // Later code tests for one type and takes the other for granted, so an unknown type has to stop
  // here.
  if (row.type > 1) throwCorrupt("unknown usage map type " + std::to_string(row.type), where.page, row.slot.start);
  return row;
}

// Bits count from the low end of each byte: k = 10 is byte 1, mask 0x04.
void putBit(std::uint8_t* bits, std::uint32_t k, bool on) {
  const auto mask = static_cast<std::uint8_t>(1u << (k % 8));
  if (on) bits[k / 8] |= mask;
  else bits[k / 8] &= static_cast<std::uint8_t>(~mask);
}

bool getBit(const std::uint8_t* bits, std::uint32_t k) { return (bits[k / 8] >> (k % 8)) & 1; }

// Re-lays the rows of a data page with row `grow` lengthened by `extra` bytes
// (filled with `fill`), keeping every slot number and flag. Returns false when
// the page has no room.
bool lengthenRow(PageData& page, std::uint32_t pageNumber, std::uint32_t grow, std::size_t extra,
                 std::uint8_t fill) {
  std::vector<RowSlot> slots = readRowSlots(page, pageNumber);
  std::size_t used = 0;
  for (const RowSlot& s : slots) used += s.end - s.start;
  const std::size_t tableEnd = format::kDataRowOffsets + 2 * slots.size();
  // The test comes before any change, so a false result leaves the page as it was.
  if (tableEnd + used + extra > format::kPageSize) return false;
  // Rows are read from the old page and written to a copy, because a moved row may land on bytes
  // of a row not yet copied.
  PageData out = page;
  std::size_t top = format::kPageSize;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const RowSlot& s = slots[i];
    std::size_t length = s.end - s.start;
    std::size_t newLength = length + (i == grow ? extra : 0);
    top -= newLength;
    std::copy(page.begin() + s.start, page.begin() + s.end, out.begin() + static_cast<std::ptrdiff_t>(top));
    // The new bytes follow the old ones, so the type byte and start page stay at the front of a
    // map row.
    if (i == grow) std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(top + length), extra, fill);
    // One 16-bit entry carries both the row offset and its flags.
    putU16(&out[format::kDataRowOffsets + 2 * i], static_cast<std::uint16_t>(top | s.flags));
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(tableEnd), out.begin() + static_cast<std::ptrdiff_t>(top), 0);
  putU16(&out[format::kDataFreeSpace], static_cast<std::uint16_t>(top - tableEnd));
  page = out;
  return true;
}

// Page 1 row 0, where a set bit means free: the new page is in use.
void markUsedInGlobalMap(Pager& pager, std::uint32_t page) {
  const MapRef where{0, format::kGlobalMapPage};
  MapRow row = locate(pager, where);
  // A zero reference needs no work here: clearing a bit that has no bitmap page is a no-op in
  // setReference.
  if (row.type == 1) {
    setPageInMap(pager, where, page, false);
    return;
  }
  const std::uint32_t start = ByteView(*pager.page(where.page), where.page).u32(row.slot.start + 1);
  // Checked before the subtraction, which is unsigned and would wrap.
  if (page < start) refuse(where, "starts after page " + std::to_string(page));
  const std::uint32_t k = page - start;
  std::size_t capacity = 8 * (row.length() - kInlineBitmap);
  if (k >= capacity) {
    // As Access does: lengthen the row in 4-byte steps; the new bits say free.
    std::size_t needed = k / 8 + 1 - (row.length() - kInlineBitmap);
    // With 64 bitmap bytes (512 pages) and k = 512, needed is 1 and extra is 4, which gives room
    // for 544 pages.
    std::size_t extra = (needed + 3) / 4 * 4;
    if (!lengthenRow(pager.stage(where.page), where.page, where.row, extra, 0xFF)) {
      refuse(where, "cannot grow to describe page " + std::to_string(page));
    }
    // The rows have moved, so the old slot no longer points at this map.
    row = locate(pager, where);
  }
  PageData& staged = pager.stage(where.page);
  putBit(&staged[row.slot.start + kInlineBitmap], k, false);
}

std::vector<std::uint32_t> inlinePages(const std::uint8_t* bits, std::size_t bytes, std::uint32_t start) {
  std::vector<std::uint32_t> pages;
  for (std::uint32_t k = 0; k < bytes * 8; ++k) {
    if (getBit(bits, k)) pages.push_back(start + k);
  }
  return pages;
}

void setInline(Pager& pager, const MapRef& where, const MapRow& row, std::uint32_t page, bool inMap) {
  // current refers into the page that keep holds, so keep must live as long as current is read.
  const PageRef keep = pager.page(where.page);
  const PageData& current = *keep;
  const std::size_t bytes = row.length() - kInlineBitmap;
  const std::uint32_t start = ByteView(current, where.page).u32(row.slot.start + 1);
  const std::uint32_t capacity = static_cast<std::uint32_t>(8 * bytes);
  if (page >= start && page - start < capacity) {
    putBit(&pager.stage(where.page)[row.slot.start + kInlineBitmap], page - start, inMap);
    return;
  }
  if (!inMap) return;  // outside the window: not in the map already
  // Slide the window when every page it holds and the new one fit in it.
  std::vector<std::uint32_t> pages = inlinePages(&current[row.slot.start + kInlineBitmap], bytes, start);
  pages.push_back(page);
  // The new page was pushed last and may be the lowest, so the ends are searched for; the list is
  // never empty.
  const auto [low, high] = std::minmax_element(pages.begin(), pages.end());
  // The start is rounded down to a multiple of 8. With 512 bits, pages 300 and 310 and new page
  // 700, it becomes 296; 700 is then bit 404 and fits.
  const std::uint32_t newStart = *low / 8 * 8;
  if (*high - newStart >= capacity) {
    refuse(where, "cannot describe page " + std::to_string(page) +
                      " without becoming a reference map");
  }
  PageData& staged = pager.stage(where.page);
  putU32(&staged[row.slot.start + 1], newStart);
  // The old bits were relative to the old start and mean nothing under the new one.
  std::fill_n(&staged[row.slot.start + kInlineBitmap], bytes, 0);
  for (std::uint32_t p : pages) putBit(&staged[row.slot.start + kInlineBitmap], p - newStart, true);
}

void setReference(Pager& pager, const MapRef& where, const MapRow& row, std::uint32_t page, bool inMap) {
  // A row of 69 bytes has 17 slots.
  const std::size_t slots = (row.length() - 1) / 4;
  const std::uint32_t j = page / format::kPagesPerBitmapPage;
  const std::uint32_t k = page % format::kPagesPerBitmapPage;
  if (j >= slots) refuse(where, "has no slot for page " + std::to_string(page));
  const std::size_t refAt = row.slot.start + 1 + 4u * j;
  std::uint32_t ref = ByteView(*pager.page(where.page), where.page).u32(refAt);
  if (ref == 0) {
    if (!inMap) return;
    // Marking a new bitmap page as used would lead straight back to this map, so the global map
    // never gets one here.
    if (where.page == format::kGlobalMapPage && where.row == 0) {
      refuse(where, "would need a bitmap page of its own");
    }
    ref = pager.append();
    PageData& bitmap = pager.stage(ref);
    bitmap[0] = format::kPageUsageBitmap;
    bitmap[1] = 0x01;
    markUsedInGlobalMap(pager, ref);
    putU32(&pager.stage(where.page)[refAt], ref);
  } else if (!pager.contains(ref) || (*pager.page(ref))[0] != format::kPageUsageBitmap) {
    refuse(where, "refers to page " + std::to_string(ref) + ", which is not a usage bitmap page");
  }
  putBit(&pager.stage(ref)[kBitmapPageHeader], k, inMap);
}

}  // namespace

void setPageInMap(Pager& pager, const MapRef& where, std::uint32_t page, bool inMap) {
  // This runs before locate, which would otherwise look for a row that the reference does not
  // name.
  if (where.empty()) throwError(ErrorKind::Unsupported, "A page was given to a missing usage map.");
  MapRow row = locate(pager, where);
  if (row.type == 0) setInline(pager, where, row, page, inMap);
  else setReference(pager, where, row, page, inMap);
}

std::uint32_t AppendingPageAllocator::allocate(const MapRef& owner) {
  if (owner.empty()) throwError(ErrorKind::Unsupported, "A page was asked for without a usage map.");
  locate(pager_, owner);  // a damaged owner map fails before the file grows
  const std::uint32_t page = pager_.append();
  markUsedInGlobalMap(pager_, page);
  // If the owner's reference slot is still zero, this appends a second page for the bitmap, after
  // the one returned.
  setPageInMap(pager_, owner, page, true);
  return page;
}

}  // namespace lorvanta::jet

/*
 * Checks data pages and finds the bytes of their rows. A page stores only where each row starts,
 * so readRowSlots walks the offset table in slot order and takes the start of one row as the end
 * of the next. rowBytes builds on that walk to return one row, while the other functions look only
 * at the page type and owner field. Apart from headerSaysDataPageOf, which just answers yes or no,
 * a page that breaks the rules raises a corruption error.
 */
#include "jet/structure/data_page.h"

#include <cstring>
#include <string>

#include "jet/base/bytes.h"

namespace lorvanta::jet {

std::vector<RowSlot> readRowSlots(const PageData& page, std::uint32_t pageNumber) {
  ByteView view(page, pageNumber, 0, "data page");
  std::uint16_t count = view.u16(format::kDataRowCount);
  if (count > format::kMaxRowsPerPage) {
    throwCorrupt("the data page claims " + std::to_string(count) + " rows (at most 255)",
                 pageNumber, format::kDataRowCount);
  }
  // With 2 rows the offset table ends at 14 + 2 * 2 = 18, and no row with bytes in it may start
  // below that.
  std::size_t tableEnd = format::kDataRowOffsets + 2u * count;
  std::vector<RowSlot> slots;
  slots.reserve(count);
  std::uint16_t end = static_cast<std::uint16_t>(format::kPageSize);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t at = format::kDataRowOffsets + 2u * i;
    std::uint16_t word = view.u16(at);
    RowSlot slot;
    slot.flags = word & 0xE000;
    slot.start = word & format::kRowOffsetMask;
    slot.end = end;
    // Deleted slots may be empty and sit anywhere; live ones must fit between
    // the offset table and the previous row.
    if (slot.start > slot.end || (slot.start < tableEnd && slot.start != slot.end)) {
      throwCorrupt("row " + std::to_string(i) + " has start " + std::to_string(slot.start) +
                       " outside the row area " + std::to_string(tableEnd) + ".." +
                       std::to_string(end),
                   pageNumber, at);
    }
    slots.push_back(slot);
    // Deleted slots move the end down too. With starts 4000 and 3900 on a 4096-byte page, row 0 is
    // 4000..4096 and row 1 is 3900..4000; skipping row 0 would stretch row 1 to the page end.
    end = slot.start;
  }
  return slots;
}

void checkDataPage(const PageData& page, std::uint32_t pageNumber, std::uint32_t owner) {
  ByteView view(page, pageNumber, 0, "data page");
  if (view.u8(0) != format::kPageData) {
    throwCorrupt("expected a data page, found page type " + std::to_string(view.u8(0)),
                 pageNumber, 0);
  }
  if (owner != 0 && view.u32(format::kDataOwner) != owner) {
    throwCorrupt("the data page belongs to table definition " +
                     std::to_string(view.u32(format::kDataOwner)) + ", not " +
                     std::to_string(owner),
                 pageNumber, format::kDataOwner);
  }
}

// Unlike checkDataPage, an owner of 0 is no wildcard here: it matches only a page whose owner
// field is 0.
bool headerSaysDataPageOf(const PageData& page, std::uint32_t owner) {
  return page[0] == format::kPageData && getU32(page.data() + format::kDataOwner) == owner;
}

// Long-value pages share the page type of ordinary data pages; only the tag in the owner field
// tells them apart.
void checkLongValuePage(const PageData& page, std::uint32_t pageNumber) {
  if (page[0] != format::kPageData ||
      std::memcmp(page.data() + format::kDataOwner, format::kLongValueTag, 4) != 0) {
    throwCorrupt("expected a long-value (LVAL) page", pageNumber, 0);
  }
}

// The span points into `page`, so the page must outlive it. Flags are not examined: a deleted or
// overflow slot is returned like a live one, and callers who care must look at `slotOut`.
std::span<const std::uint8_t> rowBytes(const PageData& page, std::uint32_t pageNumber,
                                       std::uint32_t row, RowSlot* slotOut) {
  auto slots = readRowSlots(page, pageNumber);
  if (row >= slots.size()) {
    throwCorrupt("a reference to row " + std::to_string(row) + " of a page with " +
                     std::to_string(slots.size()) + " rows",
                 pageNumber, format::kDataRowCount);
  }
  const RowSlot& slot = slots[row];
  if (slotOut) *slotOut = slot;
  return std::span(page).subspan(slot.start, slot.end - slot.start);
}

}  // namespace lorvanta::jet

/*
 * Formats empty data pages and adds rows to them. Rows fill the page from its end downwards while
 * the offset table grows up from the header, and the free-space field records the gap between the
 * two. For an existing page the order is hasRoom, which checks that record against the slots, then
 * placeRowOn, which treats a failure of placeRow as corruption.
 */
#include "jet/structure/data_page_write.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/error.h"

namespace lorvanta::jet {

namespace {

constexpr std::uint16_t kEmptyFree = format::kPageSize - format::kDataRowOffsets;  // 4082


}  // namespace

void initDataPage(PageData& page, std::uint32_t owner, bool longValues) {
  page.fill(0);
  page[0] = format::kPageData;
  page[1] = 0x01;
  putU16(&page[format::kDataFreeSpace], kEmptyFree);
  if (longValues) {
    std::memcpy(&page[format::kDataOwner], format::kLongValueTag, 4);
  } else {
    putU32(&page[format::kDataOwner], owner);
  }
}

// Both checks come before the first write, so -1 leaves the page untouched. On an empty page a
// 100-byte row starts at 4096 - 100 = 3996 and leaves 4082 - 102 = 3980 bytes free; a 50-byte row
// after it starts at 3946 and leaves 3928.
int placeRow(PageData& page, std::span<const std::uint8_t> row) {
  std::uint16_t n = getU16(&page[format::kDataRowCount]);
  std::uint16_t free = getU16(&page[format::kDataFreeSpace]);
  if (n >= format::kMaxRowsPerPage || row.size() + 2 > free) return -1;
  // Rows need not lie in slot order (deleted ones, Access's own layouts).
  std::size_t lowest = format::kPageSize;
  for (std::uint16_t i = 0; i < n; ++i) {
    lowest = std::min<std::size_t>(lowest, getU16(&page[format::kDataRowOffsets + 2 * i]) & format::kRowOffsetMask);
  }
  // Measures the real gap, including the new 2-byte slot, so a free-space field that is too high
  // cannot make the row overwrite the offset table.
  if (lowest < format::kDataRowOffsets + 2 * (n + 1u) + row.size()) return -1;
  std::size_t start = lowest - row.size();
  std::memcpy(&page[start], row.data(), row.size());
  // The offset is stored without flag bits, which makes the slot a live row.
  putU16(&page[format::kDataRowOffsets + 2 * n], static_cast<std::uint16_t>(start));
  putU16(&page[format::kDataRowCount], static_cast<std::uint16_t>(n + 1));
  putU16(&page[format::kDataFreeSpace], static_cast<std::uint16_t>(free - row.size() - 2));
  return n;
}

bool hasRoom(const PageData& page, std::uint32_t pageNumber, std::size_t length, const char* what) {
  std::vector<RowSlot> slots = readRowSlots(page, pageNumber);
  std::size_t lowest = format::kPageSize;
  for (const RowSlot& s : slots) lowest = std::min<std::size_t>(lowest, s.start);
  const std::size_t room = lowest - (format::kDataRowOffsets + 2 * slots.size());
  const std::uint16_t recorded = ByteView(page, pageNumber).u16(format::kDataFreeSpace);
  if (recorded != room) {
    throwCorrupt(std::string("the ") + what + " records " + std::to_string(recorded) + " bytes free, but its row count of " +
                     std::to_string(slots.size()) + " leaves " + std::to_string(room) + "; nothing was written",
                 pageNumber, format::kDataFreeSpace);
  }
  // The 2 extra bytes are for the slot entry: a 100-byte row needs 102.
  return slots.size() < format::kMaxRowsPerPage && room >= length + 2;
}

RowLocation placeRowOn(PageData& page, std::uint32_t pageNumber, std::span<const std::uint8_t> row) {
  const int slot = placeRow(page, row);
  if (slot < 0) throwCorrupt("a row does not fit where the page said it would", pageNumber, format::kDataFreeSpace);
  return {pageNumber, static_cast<std::uint8_t>(slot)};
}

}  // namespace lorvanta::jet

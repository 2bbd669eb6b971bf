#include "jet/structure/data_page_write.h"

#include <algorithm>
#include <cstring>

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

int placeRow(PageData& page, std::span<const std::uint8_t> row) {
  std::uint16_t n = getU16(&page[format::kDataRowCount]);
  std::uint16_t free = getU16(&page[format::kDataFreeSpace]);
  if (n >= format::kMaxRowsPerPage || row.size() + 2 > free) return -1;
  // Rows need not lie in slot order (deleted ones, Access's own layouts).
  std::size_t lowest = format::kPageSize;
  for (std::uint16_t i = 0; i < n; ++i) {
    lowest = std::min<std::size_t>(lowest, getU16(&page[format::kDataRowOffsets + 2 * i]) & format::kRowOffsetMask);
  }
  if (lowest < format::kDataRowOffsets + 2 * (n + 1u) + row.size()) return -1;
  std::size_t start = lowest - row.size();
  std::memcpy(&page[start], row.data(), row.size());
  putU16(&page[format::kDataRowOffsets + 2 * n], static_cast<std::uint16_t>(start));
  putU16(&page[format::kDataRowCount], static_cast<std::uint16_t>(n + 1));
  putU16(&page[format::kDataFreeSpace], static_cast<std::uint16_t>(free - row.size() - 2));
  return n;
}

}  // namespace lorvanta::jet

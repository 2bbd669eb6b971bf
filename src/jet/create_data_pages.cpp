/*
 * Fills data pages: rows are packed from the end of the page downwards while their offsets grow
 * upwards from the header. RowPacker tries its newest page and appends another when placeRow
 * reports no room, so earlier pages are not revisited.
 */
#include "jet/create_data_pages.h"

#include <algorithm>
#include <cstring>

#include "jet/bytes.h"
#include "jet/error.h"

namespace lorvanta::jet::create {

namespace {

constexpr std::uint16_t kEmptyFree = format::kPageSize - format::kDataRowOffsets;  // 4082
constexpr std::uint16_t kRoomForInsert = 64;

std::uint16_t get16(const PageData& p, std::size_t o) {
  return static_cast<std::uint16_t>(p[o] | (p[o + 1] << 8));
}

}  // namespace

void initDataPage(PageData& page, std::uint32_t owner, bool longValues) {
  page.fill(0);
  page[0] = format::kPageData;
  page[1] = 0x01;
  putU16(&page[format::kDataFreeSpace], kEmptyFree);
  if (longValues) {
    // The tag takes the place of the owner, so `owner` is ignored for long-value pages.
    std::memcpy(&page[format::kDataOwner], format::kLongValueTag, 4);
  } else {
    putU32(&page[format::kDataOwner], owner);
  }
}

std::uint16_t freeSpace(const PageData& page) { return get16(page, format::kDataFreeSpace); }

// Returns the new row's slot, or -1 with the page untouched. On an empty page a 69-byte row starts
// at 4096 - 69 = 4027 and leaves 4082 - 71 = 4011 bytes free, the 2 extra being its offset entry.
int placeRow(PageData& page, std::span<const std::uint8_t> row) {
  std::uint16_t n = get16(page, format::kDataRowCount);
  std::uint16_t free = freeSpace(page);
  if (n >= format::kMaxRowsPerPage || row.size() + 2 > free) return -1;
  // Rows need not lie in slot order (deleted ones, Access's own layouts).
  std::size_t lowest = format::kPageSize;
  for (std::uint16_t i = 0; i < n; ++i) {
    // The mask strips the flag bits stored along with the offset, which would otherwise spoil the
    // comparison.
    lowest = std::min<std::size_t>(lowest, get16(page, format::kDataRowOffsets + 2 * i) & format::kRowOffsetMask);
  }
  // The free-space count may include gaps between rows, so the unbroken stretch below the lowest
  // row is checked too, with the new offset entry counted in.
  if (lowest < format::kDataRowOffsets + 2 * (n + 1u) + row.size()) return -1;
  std::size_t start = lowest - row.size();
  std::memcpy(&page[start], row.data(), row.size());
  putU16(&page[format::kDataRowOffsets + 2 * n], static_cast<std::uint16_t>(start));
  putU16(&page[format::kDataRowCount], static_cast<std::uint16_t>(n + 1));
  putU16(&page[format::kDataFreeSpace], static_cast<std::uint16_t>(free - row.size() - 2));
  return n;
}

RowLocation RowPacker::add(std::span<const std::uint8_t> row) {
  if (row.size() > kMaxRowSize) {
    throwError(ErrorKind::Unsupported, "A row of " + std::to_string(row.size()) +
                                           " bytes is longer than a Jet row can be (" +
                                           std::to_string(kMaxRowSize) + ").");
  }
  if (!pages_.empty()) {
    int slot = placeRow(image_[pages_.back()], row);
    if (slot >= 0) return {pages_.back(), static_cast<std::uint8_t>(slot)};
  }
  std::uint32_t page = image_.append();
  initDataPage(image_[page], owner_, longValues_);
  pages_.push_back(page);
  int slot = placeRow(image_[page], row);
  return {page, static_cast<std::uint8_t>(slot)};
}

std::vector<std::uint32_t> RowPacker::pagesWithRoom() const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t p : pages_) {
    const PageData& page = image_[p];
    // A page needs both 64 free bytes and an unused row slot to be listed; many tiny rows can use
    // up the slots first.
    if (freeSpace(page) >= kRoomForInsert &&
        get16(page, format::kDataRowCount) < format::kMaxRowsPerPage) {
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace lorvanta::jet::create

/*
 * Builds the rows that record sets of pages, either inline as a start page and a bitmap or as
 * references to separate bitmap pages. usageMapRow marks the pages it is given with set bits,
 * while writeGlobalMap sets the bits of pages past the end of the file. Both may append pages to
 * the image, which is why the global map has to come after everything else that appends.
 */
#include "jet/create/create_usage_map.h"

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/structure/data_page_write.h"

namespace lorvanta::jet::create {

namespace {

constexpr std::uint32_t kWindowPages = (kMapRowSize - 5) * 8;  // 512
constexpr std::uint32_t kBitmapSlots = (kMapRowSize - 1) / 4;   // 17
constexpr std::uint32_t kPerBitmap = format::kPagesPerBitmapPage;

void setBit(std::uint8_t* bitmap, std::uint32_t k) {
  bitmap[k / 8] = static_cast<std::uint8_t>(bitmap[k / 8] | (1u << (k % 8)));
}

std::uint32_t newBitmapPage(PageImage& image) {
  std::uint32_t page = image.append();
  image[page][0] = format::kPageUsageBitmap;
  image[page][1] = 0x01;
  return page;
}

// A type 1 row over `slots` bitmap pages; `used` pages get bit = !freeSense.
std::vector<std::uint8_t> referenceRow(PageImage& image, std::span<const std::uint32_t> pages,
                                       std::uint32_t slots) {
  if (slots > kBitmapSlots) {
    throwError(ErrorKind::Unsupported, "A usage map would need more than 17 bitmap pages.");
  }
  std::vector<std::uint8_t> row(kMapRowSize, 0);
  row[0] = 0x01;
  std::vector<std::uint32_t> bitmapPage(slots, 0);
  for (std::uint32_t p : pages) {
    std::uint32_t slot = p / kPerBitmap;
    if (slot >= slots) {
      throwError(ErrorKind::Unsupported, "A page lies outside the usage map's range.");
    }
    // 0 means the slot has no bitmap page yet. One is appended when the first page in its range
    // turns up, and ranges without pages keep 0 in the row.
    if (bitmapPage[slot] == 0) bitmapPage[slot] = newBitmapPage(image);
    setBit(&image[bitmapPage[slot]][4], p % kPerBitmap);
  }
  for (std::uint32_t s = 0; s < slots; ++s) putU32(&row[1 + 4 * s], bitmapPage[s]);
  return row;
}

}  // namespace

std::vector<std::uint8_t> usageMapRow(PageImage& image, std::span<const std::uint32_t> pages, bool reference) {
  if (reference) return referenceRow(image, pages, kBitmapSlots);
  std::vector<std::uint8_t> row(kMapRowSize, 0);
  if (pages.empty()) return row;
  // The window starts on a multiple of 8. Pages 1003 to 1512 start at 1000, and 1512 - 1000 = 512
  // no longer fits, though they span only 510 pages.
  std::uint32_t start = pages.front() & ~7u;
  if (pages.back() - start < kWindowPages) {
    putU32(&row[1], start);
    for (std::uint32_t p : pages) setBit(&row[5], p - start);
    return row;
  }
  return referenceRow(image, pages, kBitmapSlots);
}

void writeGlobalMap(PageImage& image, bool reference) {
  constexpr std::size_t kSecondRow = kMapRowSize;
  // Room on page 1 for row 0 beside the empty row 1 and the two slots.
  constexpr std::size_t kMaxFirstRow = format::kPageSize - format::kDataRowOffsets - 4 - kSecondRow;
  std::uint32_t pages = image.count();
  // Cover the file and some room to grow, in 4-byte steps as Access lengthens it.
  std::size_t bitmapBytes = ((pages + kWindowPages - 1) / kWindowPages) * (kWindowPages / 8);
  std::vector<std::uint8_t> row0;
  if (!reference && 5 + bitmapBytes <= kMaxFirstRow) {
    row0.assign(5 + bitmapBytes, 0);
    for (std::uint32_t k = pages; k < bitmapBytes * 8; ++k) setBit(&row0[5], k);
  } else {
    // Bitmap pages appended now are in use too; the slots cover them as well.
    std::uint32_t slots = reference ? kBitmapSlots : (pages + kBitmapSlots + kPerBitmap - 1) / kPerBitmap;
    if (slots > kBitmapSlots) {
      throwError(ErrorKind::Unsupported, "The global usage map cannot cover this many pages.");
    }
    row0.assign(kMapRowSize, 0);
    row0[0] = 0x01;
    std::vector<std::uint32_t> bitmaps;
    for (std::uint32_t s = 0; s < slots; ++s) {
      bitmaps.push_back(newBitmapPage(image));
      putU32(&row0[1 + 4 * s], bitmaps.back());
    }
    // Counted again after the appends, so the bitmap pages themselves are marked as used.
    std::uint32_t total = image.count();
    for (std::uint32_t s = 0; s < slots; ++s) {
      for (std::uint32_t k = 0; k < kPerBitmap; ++k) {
        if (s * kPerBitmap + k >= total) setBit(&image[bitmaps[s]][4], k);
      }
    }
  }
  PageData& page1 = image[format::kGlobalMapPage];
  // Clears page 1, so the rows must be placed after it, the global map first to get slot 0.
  initDataPage(page1, format::kGlobalMapPage);
  std::vector<std::uint8_t> row1(kSecondRow, 0);
  placeRow(page1, row0);
  placeRow(page1, row1);
}

}  // namespace lorvanta::jet::create

// Rows laid onto data pages as Jet packs them: from the end of the page down,
// slot table growing from offset 14, free space kept exact.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/create_page_image.h"
#include "jet/data_page.h"

namespace lorvanta::jet::create {

// Rows longer than this are refused (Jet's own limit is about 4060 bytes).
inline constexpr std::size_t kMaxRowSize = 4060;

// An empty data page of `owner` (a TDEF page; 0 for usage-map pages), or an LVAL page.
void initDataPage(PageData& page, std::uint32_t owner, bool longValues = false);

// Places the row on the page; returns its slot, or -1 when it does not fit.
int placeRow(PageData& page, std::span<const std::uint8_t> row);

std::uint16_t freeSpace(const PageData& page);

// Fills pages of one owner in order, appending a page when the current one is full.
class RowPacker {
 public:
  RowPacker(PageImage& image, std::uint32_t owner, bool longValues = false)
      : image_(image), owner_(owner), longValues_(longValues) {}

  RowLocation add(std::span<const std::uint8_t> row);
  const std::vector<std::uint32_t>& pages() const { return pages_; }
  // Pages a later insert may try: those with room for a small row.
  std::vector<std::uint32_t> pagesWithRoom() const;

 private:
  PageImage& image_;
  std::uint32_t owner_;
  bool longValues_;
  std::vector<std::uint32_t> pages_;
};

}  // namespace lorvanta::jet::create

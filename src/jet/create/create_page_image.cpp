/*
 * Holds the pages of a growing file as separate zeroed blocks and joins them at the end. Since
 * each page has its own allocation, references to it survive later appends.
 */
#include "jet/create/create_page_image.h"

#include <cstring>

#include "jet/base/error.h"

namespace lorvanta::jet::create {

PageImage::PageImage() { pages_.push_back(std::make_unique<PageData>()); }

std::uint32_t PageImage::append() {
  if (pages_.size() >= format::kMaxPages) {
    throwError(ErrorKind::Unsupported,
               "The new database would exceed Jet's largest file (2 GiB).");
  }
  pages_.push_back(std::make_unique<PageData>());
  // The number also fixes the position: page n starts at n * kPageSize.
  return count() - 1;
}

std::vector<std::uint8_t> PageImage::bytes() const {
  std::vector<std::uint8_t> out(pages_.size() * format::kPageSize);
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    std::memcpy(out.data() + i * format::kPageSize, pages_[i]->data(), format::kPageSize);
  }
  return out;
}

}  // namespace lorvanta::jet::create

// Usage-map rows for a new file: which pages a table, index or long-value
// column owns, and the file's global map on page 1 (set bit = free).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/create/create_page_image.h"

namespace lorvanta::jet::create {

// Every map row a creator writes on a table's usage-map page has this length,
// whichever type it turns out to be (Access's usual 69 bytes).
inline constexpr std::size_t kMapRowSize = 69;

// The row naming exactly `pages` (ascending): type 0 when they fit one window
// of 512 pages, else (or when `reference`) type 1 with its bitmap pages
// appended to the image.
std::vector<std::uint8_t> usageMapRow(PageImage& image, std::span<const std::uint32_t> pages,
                                      bool reference = false);

// Page 1: row 0 the global map (every page in the file used, the rest of its
// range free), row 1 an empty map. Call last: it may append bitmap pages.
// `reference`: a type 1 map over all its bitmap pages, so that the file can
// grow to Jet's largest size (an inline row fills page 1 at about 32,000 pages).
void writeGlobalMap(PageImage& image, bool reference = false);

}  // namespace lorvanta::jet::create

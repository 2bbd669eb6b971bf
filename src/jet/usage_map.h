// Usage maps: which pages a table, an index or a long-value column owns.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/pager.h"

namespace lorvanta::jet {

// A map's address in a TDEF: row `row` of data page `page`.
struct MapRef {
  std::uint8_t row = 0;
  std::uint32_t page = 0;
  bool empty() const { return page == 0; }
};

struct UsageMap {
  MapRef where;
  std::uint8_t type = 0;          // 0 inline bitmap, 1 references to bitmap pages
  std::uint32_t startPage = 0;    // type 0
  std::uint32_t bitCapacity = 0;  // type 0: pages the inline bitmap can describe
  std::vector<std::uint32_t> bitmapPages;  // type 1: slot -> page (0 = none)
  std::vector<std::uint32_t> pages;        // set bits, ascending, each inside the file
};

// Reads and checks a map. Set bits for pages past the end of the file are
// refused unless `allowBeyondEnd` (the global map marks those pages free).
UsageMap readUsageMap(Pager& pager, MapRef where, bool allowBeyondEnd = false);

}  // namespace lorvanta::jet

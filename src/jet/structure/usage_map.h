// Usage maps: which pages a table, an index or a long-value column owns.
//
// Two ways to read one: whole (readUsageMap, for the consistency check and
// table scans), or by the bit (mapHolds, lastMapPageBelow), which reads only
// the map's row and the one bitmap page that holds the bits asked for, so
// that what an insert costs does not grow with the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/page/pager.h"
#include "jet/structure/data_page.h"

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

// Where a map's row sits on its page, checked (live, long enough, known type).
struct MapRow {
  RowSlot slot;
  std::uint8_t type = 0;
  std::size_t length() const { return static_cast<std::size_t>(slot.end - slot.start); }
  std::size_t bitsAt() const { return slot.start + kInlineHeader; }         // type 0
  std::size_t inlineBytes() const { return length() - kInlineHeader; }       // type 0
  std::size_t slots() const { return (length() - 1) / 4; }                   // type 1
  std::size_t slotAt(std::size_t j) const { return slot.start + 1 + 4 * j; }  // type 1
  static constexpr std::size_t kInlineHeader = 5;  // type byte + u32 start page
};
MapRow locateMapRow(Pager& pager, const MapRef& where);

// The bitmap page a reference map's slot names, or 0 for an unused slot.
// Throws when the slot names a page that is not a usage bitmap page.
std::uint32_t bitmapPageOf(Pager& pager, const MapRef& where, const MapRow& row, std::size_t slot);

// Whether the map's bit for `page` is set.
bool mapHolds(Pager& pager, const MapRef& where, std::uint32_t page);

// The first of `pages` whose bit is clear, or nothing when the map holds them
// all. The map's row is read once, and each bitmap page once for ascending pages.
std::optional<std::uint32_t> firstPageNotInMap(Pager& pager, const MapRef& where,
                                               std::span<const std::uint32_t> pages);

// The highest page below `below` (and inside the file) whose bit is set.
std::optional<std::uint32_t> lastMapPageBelow(Pager& pager, const MapRef& where, std::uint32_t below);

inline bool bitAt(const std::uint8_t* bits, std::uint32_t k) { return (bits[k / 8] >> (k % 8)) & 1; }
inline void putBit(std::uint8_t* bits, std::uint32_t k, bool on) {
  const auto mask = static_cast<std::uint8_t>(1u << (k % 8));
  if (on) bits[k / 8] |= mask;
  else bits[k / 8] &= static_cast<std::uint8_t>(~mask);
}

}  // namespace lorvanta::jet

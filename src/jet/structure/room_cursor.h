// The pages a table (or a long-value column) may try for a new row: those in
// both its free-space map and its owned map, newest first, found bit by bit
// as they are asked for, so that the cost does not grow with the maps.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "jet/page/pager.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {

class RoomCursor {
 public:
  RoomCursor(Pager& pager, MapRef owned, MapRef free);

  // The page to try next, or none left.
  std::optional<std::uint32_t> current();
  // The current page cannot take the row: move on to the next older one.
  void drop();
  // A page just added to both maps: tried first from now on.
  void add(std::uint32_t page) { added_.push_back(page); }

 private:
  Pager& pager_;
  MapRef owned_, free_;
  std::vector<std::uint32_t> added_;
  std::uint32_t below_;                 // pages of the maps below this one are still to look at
  std::optional<std::uint32_t> found_;  // the current page from the maps
};

}  // namespace lorvanta::jet

#include "jet/structure/room_cursor.h"

namespace lorvanta::jet {

RoomCursor::RoomCursor(Pager& pager, MapRef owned, MapRef free)
    : pager_(pager), owned_(owned), free_(free), below_(pager.pageCount()) {
  // Both maps are checked now, so that a damaged one fails before anything is staged.
  locateMapRow(pager, owned);
  locateMapRow(pager, free);
}

std::optional<std::uint32_t> RoomCursor::current() {
  if (!added_.empty()) return added_.back();
  while (!found_) {
    std::optional<std::uint32_t> p = lastMapPageBelow(pager_, free_, below_);
    if (!p) return std::nullopt;
    below_ = *p;
    // A free-space bit without the owned bit is stale: the page is not the table's.
    if (mapHolds(pager_, owned_, *p)) found_ = p;
  }
  return found_;
}

void RoomCursor::drop() {
  if (!added_.empty()) added_.pop_back();
  else found_.reset();
}

}  // namespace lorvanta::jet

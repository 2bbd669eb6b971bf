#include "jet/structure/page_allocator.h"

#include "jet/base/error.h"
#include "jet/structure/global_map.h"

namespace lorvanta::jet {

std::uint32_t AppendingPageAllocator::allocate(const MapRef& owner) {
  if (owner.empty()) throwError(ErrorKind::Unsupported, "A page was asked for without a usage map.");
  locateMapRow(pager_, owner);  // a damaged owner map fails before the file grows
  const std::uint32_t page = appendPage(pager_);
  markUsedInGlobalMap(pager_, page);
  setPageInMap(pager_, owner, page, true);
  return page;
}

}  // namespace lorvanta::jet

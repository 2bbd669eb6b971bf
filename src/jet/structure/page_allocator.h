// New pages for an insert: appended at the end of the file, taken out of the
// global usage map (page 1) and put into the owner's map, all staged in the
// pager's open transaction. Free pages are not reused: a set bit alone does
// not prove that no table reaches the page, and appending is what Jet's own
// writers are known to do safely.
#pragma once

#include <cstdint>

#include "jet/page/pager.h"
#include "jet/structure/usage_map.h"
#include "jet/structure/usage_map_write.h"

namespace lorvanta::jet {

class PageAllocator {
 public:
  virtual ~PageAllocator() = default;
  // A zeroed, staged page now owned by the map at `owner` (a table's owned-pages
  // map or an index's map). Throws JetError when a map cannot take the page.
  virtual std::uint32_t allocate(const MapRef& owner) = 0;
};

// The allocator the insert uses: always appends.
class AppendingPageAllocator final : public PageAllocator {
 public:
  explicit AppendingPageAllocator(Pager& pager) : pager_(pager) {}
  std::uint32_t allocate(const MapRef& owner) override;

 private:
  Pager& pager_;
};

}  // namespace lorvanta::jet

// New pages for an insert: appended at the end of the file, taken out of the
// global usage map (page 1) and put into the owner's map, all staged in the
// pager's open transaction.
#pragma once

#include <cstdint>

#include "jet/pager.h"
#include "jet/usage_map.h"

namespace lorvanta::jet {

class PageAllocator {
 public:
  virtual ~PageAllocator() = default;
  // A zeroed, staged page now owned by the map at `owner` (a table's owned-pages
  // map or an index's map). Throws JetError when a map cannot take the page.
  virtual std::uint32_t allocate(const MapRef& owner) = 0;
};

// The allocator the insert uses: always appends (free pages are never reused).
class AppendingPageAllocator final : public PageAllocator {
 public:
  explicit AppendingPageAllocator(Pager& pager) : pager_(pager) {}
  std::uint32_t allocate(const MapRef& owner) override;

 private:
  Pager& pager_;
};

// Sets or clears the bit of `page` in the map at `where`, staging the map's
// page (and a new bitmap page for a reference map slot first used). Throws
// JetError(Unsupported), nothing staged, when the map cannot describe the page.
void setPageInMap(Pager& pager, const MapRef& where, std::uint32_t page, bool inMap);

}  // namespace lorvanta::jet

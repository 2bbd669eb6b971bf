// Changing usage maps inside the pager's open transaction: a page's bit set or
// cleared, an inline map's window moved or the map turned into a reference
// map (with its bitmap pages) when the window cannot hold its pages, as Jet
// does. Everything is staged; the commit writes it all or nothing.
#pragma once

#include <cstdint>
#include <string>

#include "jet/page/pager.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {

// Sets or clears the bit of `page` in the map at `where`. Throws
// JetError(Unsupported) when the map cannot describe the page.
void setPageInMap(Pager& pager, const MapRef& where, std::uint32_t page, bool inMap);

// A zeroed page past the end of the file, staged; refuses, naming Jet's
// limit, when the file has reached it.
std::uint32_t appendPage(Pager& pager);

// A new usage bitmap page (type 5), every bit `allFree`; not yet in the global map.
std::uint32_t appendBitmapPage(Pager& pager, bool allFree);

[[noreturn]] void refuseMap(const MapRef& where, const std::string& why);

}  // namespace lorvanta::jet

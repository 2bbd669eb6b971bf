// The file's global usage map, page 1 row 0, where a set bit means the page is
// free or not in the file yet. As the file grows the inline row is lengthened
// in place, as Access does, while page 1 has room; once it has none the row
// becomes a reference map over bitmap pages, which reach Jet's 2 GB limit.
#pragma once

#include <cstdint>

#include "jet/page/pager.h"

namespace lorvanta::jet {

// Marks `page` (inside the file, usually just appended) as in use.
void markUsedInGlobalMap(Pager& pager, std::uint32_t page);

}  // namespace lorvanta::jet

// Before a commit: the file is as long as the maps say. A copy that lost its
// last pages (an interrupted copy) still has them listed by the maps of the
// tables that owned them; a page appended at such a number would have two
// owners. So page 1 must be the global map (globalMapPageProblem), no map
// read on the way lists a page at or past the end of the file, and where the
// global map calls a page the commit appends in use, no table's map lists
// it. Only pages the insert has already read are looked at, but for that
// last case, which reads every table's maps (rare: Access leaves such bits).
#pragma once

#include <cstdint>
#include <span>

#include "jet/operation/table.h"
#include "jet/page/pager.h"

namespace lorvanta::jet {

// `tableDefs`: the definition page of every table in the file. Throws
// JetError(Corrupt) naming the map and the page; nothing is written.
void checkFileLengthAgreesWithMaps(Pager& pager, const Table& table, std::span<const std::uint32_t> tableDefs);

}  // namespace lorvanta::jet

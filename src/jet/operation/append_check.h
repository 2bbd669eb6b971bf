// Before a commit: the file is as long as the maps read on the way say. A
// copy that lost its last pages (an interrupted copy) still has them claimed
// by the maps that reached them, the global map among them; a page appended
// at such a number would have two owners. So page 1 must be the global map
// (a data page of page 1 whose row 0 is a map), no map read claims a page at
// or past the end of the file, and no page the commit appends is in use in
// the global map. Only pages the insert has already read are looked at.
#pragma once

#include "jet/operation/table.h"
#include "jet/page/pager.h"

namespace lorvanta::jet {

// Throws JetError(Corrupt) naming the map and the page; nothing is written.
void checkFileLengthAgreesWithMaps(Pager& pager, const Table& table);

}  // namespace lorvanta::jet

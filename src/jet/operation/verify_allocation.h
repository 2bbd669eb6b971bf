// Consistency of what an insert allocates and places, across the file: every
// page a table, index or memo column owns, and every bitmap page of a
// reference map, is in use in the global map (page 1) and owned once; every data page's free-space field is exact; an "ignore nulls" index
// has one entry per row whose key is not all Null.
#pragma once

#include "jet/operation/verify.h"

namespace lorvanta::jet {

VerifyReport verifyAllocation(Database& db);

// Whether this pass decodes the rows of every data page, or leaves that to
// the table pass (verifyDatabase) run over the same file, which decodes each
// row with its long values: the whole-file check then decodes every row once.
enum class DataRows { Decode, DecodedByTablePass };

// The same, telling `progress` of every owned data page checked.
VerifyReport verifyAllocation(Database& db, CheckProgress& progress, DataRows rows = DataRows::Decode);

}  // namespace lorvanta::jet

// The whole-file check (`jetdb verify`, and an update's open after a journal
// was set aside): the table pass (verify.h) and the owner pass
// (verify_allocation.h) over one read of each table's pages, each row decoded
// once. Says what the two passes run one after the other say, in their order.
#pragma once

#include "jet/operation/check_progress.h"
#include "jet/operation/verify.h"

namespace lorvanta::jet {

struct WholeFileReport {
  VerifyReport tables;      // as verifyDatabase
  VerifyReport allocation;  // as verifyAllocation
  bool ok() const { return tables.ok() && allocation.ok(); }
};

// `progress` is told of every data and index page checked.
WholeFileReport verifyWholeFile(Database& db, CheckProgress& progress);

}  // namespace lorvanta::jet

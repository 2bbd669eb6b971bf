// Consistency of what an insert allocates and places, across the file: every
// page a table, index or memo column owns, and every bitmap page of a
// reference map, is in use in the global map (page 1) and owned once; every
// data page's free-space field is exact; an "ignore nulls" index has one
// entry per row whose key is not all Null.
#pragma once

#include <functional>
#include <memory>

#include "jet/operation/verify.h"

namespace lorvanta::jet {

VerifyReport verifyAllocation(Database& db);

// Whether this pass decodes the rows of every data page, or leaves that to
// the table pass (verifyDatabase) run over the same file, which decodes each
// row with its long values: the whole-file check then decodes every row once.
enum class DataRows { Decode, DecodedByTablePass };

// The same, telling `progress` of every owned data page checked.
VerifyReport verifyAllocation(Database& db, CheckProgress& progress, DataRows rows = DataRows::Decode);

class PageOwners;

// The same check table by table, for a caller that runs each table's table
// pass beside it over one read of the table's pages (verify_whole_file.h).
class AllocationCheck {
 public:
  explicit AllocationCheck(Database& db);  // reads the global map
  ~AllocationCheck();

  // One table's owners. `tablePass`, when given, runs after the table's maps
  // are read and before its indexes' are, and tells the listener of each
  // owned page it reads: those pages are checked as read, not read again.
  void checkTable(const CatalogEntry& entry, CheckProgress& progress, DataRows rows,
                  const std::function<void(TablePassListener&)>& tablePass);

  const VerifyReport& report() const { return report_; }

 private:
  Database& db_;
  VerifyReport report_;
  std::vector<bool> freeGlobally_;
  std::unique_ptr<PageOwners> owners_;  // none when the global map cannot be read: nothing is checked
};

}  // namespace lorvanta::jet

// Consistency check of a table: the structures the insert changes must agree.
// Reports every problem found (with page and offset) instead of stopping at
// the first; the insert extends it as it learns more rules.
#pragma once

#include <string>
#include <vector>

#include "jet/operation/check_progress.h"
#include "jet/operation/database.h"

namespace lorvanta::jet {

struct VerifyReport {
  std::vector<std::string> problems;
  std::size_t rows = 0;
  bool ok() const { return problems.empty(); }
};

// Checks: owned pages are data pages of the table and in no other structure;
// every row decodes; every real index walks in strictly increasing order,
// has one entry per row (ignore-null indexes may have fewer), every entry
// points at a live row whose key it equals (where the key can be encoded);
// index pages are in the index's usage map. Rows are decoded as they are
// met and not kept: memory does not grow with the table.
VerifyReport verifyTable(Database& db, std::u16string_view table);

// What a pass run beside the table pass over the same read of the file
// (the owner pass, verify_allocation.h) is told as the table pass goes. This
// one hears nothing: the table pass run alone.
class TablePassListener {
 public:
  virtual ~TablePassListener() = default;
  // Each of the table's owned pages, in the owned map's order, as it is read.
  virtual void ownedPageRead(std::uint32_t /*page*/, const PageData& /*image*/) {}
  // An index walked whole after a scan that decoded every row: its entries,
  // and the rows whose key is not all Null.
  virtual void indexCounted(std::size_t /*index*/, std::size_t /*entries*/, std::size_t /*rowsWithKey*/) {}
};

// verifyTable, telling `listener` and `progress` as it reads.
VerifyReport verifyTable(Database& db, std::u16string_view table, CheckProgress& progress,
                         TablePassListener& listener);

// verifyTable for every table, system ones included; `progress` is told of
// every data and index page checked.
VerifyReport verifyDatabase(Database& db);
VerifyReport verifyDatabase(Database& db, CheckProgress& progress);

}  // namespace lorvanta::jet

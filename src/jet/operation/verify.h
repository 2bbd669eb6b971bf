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

// verifyTable for every table, system ones included; `progress` is told of
// every data and index page checked.
VerifyReport verifyDatabase(Database& db);
VerifyReport verifyDatabase(Database& db, CheckProgress& progress);

}  // namespace lorvanta::jet

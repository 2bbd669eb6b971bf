/*
 * Checks the catalog's tables in one loop, handing the owner pass's listener to the table pass,
 * and keeps the findings of the two apart.
 */
#include "jet/operation/verify_whole_file.h"

#include "jet/operation/verify_allocation.h"

namespace lorvanta::jet {

WholeFileReport verifyWholeFile(Database& db, CheckProgress& progress) {
  WholeFileReport report;
  AllocationCheck owners(db);
  for (const auto& entry : db.catalog().tables(true)) {
    owners.checkTable(entry, progress, DataRows::DecodedByTablePass, [&](TablePassListener& listener) {
      VerifyReport r = verifyTable(db, entry.name, progress, listener);
      report.tables.rows += r.rows;
      // Appended because r covers one table: 2 problems, then 3, leave 5 in loop order.
      report.tables.problems.insert(report.tables.problems.end(), r.problems.begin(), r.problems.end());
    });
  }
  report.allocation = owners.report();
  return report;
}

}  // namespace lorvanta::jet

/*
 * Feeds rows from a caller's source into an existing table, one RowBatch per commit. One row is
 * read ahead, so a batch is opened only when there is a row for it.
 */
#include "jet/create/create_bulk_insert.h"

#include "jet/create/create_header.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/row_insert.h"

namespace lorvanta::jet::create {

std::size_t insertRows(const std::filesystem::path& path, const std::u16string& password,
                       const std::u16string& table, const RowSource& rows, std::size_t rowsPerCommit) {
  std::unique_ptr<Database> db = openForUpdate(path, password);
  Table t = db->table(table);
  const double now = oleDateNow();
  std::size_t added = 0;
  Row row;
  bool more = rows && rows(row);
  while (more) {
    RowBatch batch(*db, t, now);
    try {
      // With 10000 rows per commit, 25000 rows go in as batches of 10000, 10000 and 5000.
      while (more && (rowsPerCommit == 0 || batch.rows() < rowsPerCommit)) {
        NewRow fresh = startRow(t);
        for (std::size_t i = 0; i < row.size() && i < fresh.assigned.size(); ++i) {
          if (!row[i].null) fresh.assigned[i] = row[i];
        }
        batch.insert(fresh);
        more = rows(row);
      }
    } catch (...) {
      // A row its checks refused leaves the batch whole: the rows before it stay.
      if (batch.rows() > 0) {
        // An error from this commit is dropped so that the caller gets the one that stopped the
        // insert.
        try {
          batch.commit();
        } catch (...) {
        }
      }
      throw;
    }
    added += batch.rows();
    batch.commit();
  }
  return added;
}

}  // namespace lorvanta::jet::create

/*
 * Pulls rows from a callback and inserts them in batches within one update session, so 25000 rows
 * at 10000 per commit make three commits.
 */
#include "jet/create/create_bulk_insert.h"

#include "jet/create/create_header.h"
#include "jet/operation/update_session.h"

namespace lorvanta::jet::create {

std::size_t insertRows(const std::filesystem::path& path, const std::u16string& password,
                       const std::u16string& table, const RowSource& rows, std::size_t rowsPerCommit) {
  UpdateSession session(path, password);
  Table t = session.database().table(table);
  const double now = oleDateNow();
  std::size_t added = 0;
  Row row;
  // Reads one row ahead, so an empty source creates no batch and commits nothing.
  bool more = rows && rows(row);
  while (more) {
    RowBatch batch(session.database(), t, now);
    try {
      while (more && (rowsPerCommit == 0 || batch.rows() < rowsPerCommit)) {
        NewRow fresh = startRow(t);
        // Nulls and columns past the end of a short row keep what startRow gave them; surplus
        // values are ignored.
        for (std::size_t i = 0; i < row.size() && i < fresh.assigned.size(); ++i) {
          if (!row[i].null) fresh.assigned[i] = row[i];
        }
        batch.insert(fresh);
        more = rows(row);
      }
    } catch (...) {
      // A row its checks refused leaves the batch whole: the rows before it stay.
      if (batch.rows() > 0) {
        try {
          // A failure here is swallowed so that the caller gets the first error.
          session.commit(batch);
        } catch (...) {
        }
      }
      throw;
    }
    added += batch.rows();
    session.commit(batch);
  }
  return added;
}

}  // namespace lorvanta::jet::create

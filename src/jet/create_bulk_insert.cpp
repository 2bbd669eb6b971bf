/*
 * Pulls rows from a source and inserts them one by one through a single update session.
 */
#include "jet/create_bulk_insert.h"

#include "jet/create_header.h"
#include "jet/update_session.h"

namespace lorvanta::jet::create {

std::size_t insertRows(const std::filesystem::path& path, const std::u16string& password,
                       const std::u16string& table, const RowSource& rows) {
  UpdateSession session(path, password);
  Table t = session.database().table(table);
  std::size_t added = 0;
  Row row;
  // An empty RowSource adds nothing, but the database has been opened by then.
  while (rows && rows(row)) {
    NewRow fresh = startRow(t);
    // Surplus values are ignored, and columns beyond a short row stay unassigned.
    for (std::size_t i = 0; i < row.size() && i < fresh.assigned.size(); ++i) {
      if (!row[i].null) fresh.assigned[i] = row[i];
    }
    session.insert(t, fresh, oleDateNow());
    t = session.database().table(table);  // counters and roots as the commit left them
    ++added;
  }
  return added;
}

}  // namespace lorvanta::jet::create

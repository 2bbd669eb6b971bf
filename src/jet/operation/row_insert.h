// Adding one row to an existing table, as Jet does it on Update: defaults
// filled in, the row checked against its columns and indexes, placed on a
// page of the table with room (or a new one), usage maps, counts, the
// autonumber and every index updated, and all of it committed in one step.
// Whatever fails or is refused leaves the file as it was.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/operation/database.h"
#include "jet/operation/index_insert.h"
#include "jet/operation/new_row.h"
#include "jet/page/pager.h"
#include "jet/structure/data_page.h"
#include "jet/structure/page_allocator.h"
#include "jet/structure/room_cursor.h"
#include "jet/structure/row_encoder.h"
#include "jet/structure/row_long_values.h"

namespace lorvanta::jet {

// Writes the row: refuses when db.writeRefusal() is set, else runs every
// check, stages all pages and commits them (Pager::commit). On failure
// nothing is written and the transaction is rolled back. `now` is an OLE
// date for Date()/Now()/Time() defaults.
RowLocation insertRow(Database& db, Table& table, const NewRow& row, double now);

// Many rows in one transaction, each through the same steps as insertRow;
// what a row costs stays flat however many came before it (the pages with
// room, the index trees and the autonumber are kept between rows). Begins
// the transaction; dropping the batch uncommitted rolls it back.
class RowBatch {
 public:
  RowBatch(Database& db, Table& table, double now);
  // On a pager alone: a file still being made, whose catalog is not written yet.
  RowBatch(Pager& pager, Table& table, double now);
  ~RowBatch();
  RowBatch(const RowBatch&) = delete;
  RowBatch& operator=(const RowBatch&) = delete;

  // A row refused by its checks throws and leaves the batch as it was; any
  // other failure leaves it unusable (commit refuses, roll it back).
  RowLocation insert(const NewRow& row);
  std::size_t rows() const { return rows_; }

  // Writes the counters and index pages, then commits; table.def then holds
  // what the file holds. When the commit could not confirm that the rows will
  // survive a power cut, says so.
  void commit();
  void rollback();

 private:
  RowLocation place(std::span<const std::uint8_t> bytes);

  Pager& pager_;
  Table& table_;
  double now_;
  TableDef original_;
  std::unique_ptr<TableIndexes> indexes_;
  AppendingPageAllocator allocator_;
  std::unique_ptr<LongValueWriter> longValues_;
  std::optional<RoomCursor> room_;  // pages in the free-space map to try
  std::vector<std::uint32_t> tableDefs_;  // every table's, for the checks before a commit
  bool scannedAutonumber_ = false;
  bool broken_ = false;
  bool open_ = true;
  std::size_t rows_ = 0;
};

}  // namespace lorvanta::jet

// Rows: finding them (a scan over the table's owned pages, or one location
// from an index) and decoding their columns.
#pragma once

#include <functional>
#include <optional>
#include <span>

#include "jet/base/value.h"
#include "jet/structure/data_page.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

struct RowBytes {
  RowLocation location;        // the slot an index points at
  RowLocation storedAt;        // where the bytes are (differs for overflow rows)
  std::span<const std::uint8_t> bytes;
  PageRef keepAlive;           // the page holding `bytes`
};

// Calls `visit` for every live row (deleted rows skipped, overflow rows
// followed once). Return false from visit to stop.
void scanRows(Pager& pager, const TableDef& table, const std::function<bool(const RowBytes&)>& visit);

// The same for one owned page already read; false when visit stopped.
bool scanPageRows(Pager& pager, const TableDef& table, std::uint32_t pageNumber, const PageRef& page,
                  const std::function<bool(const RowBytes&)>& visit);

// The row at a location, or nothing when that slot is deleted.
std::optional<RowBytes> rowAt(Pager& pager, const TableDef& table, RowLocation location);

enum class LongValues { Read, Skip };

Row decodeRow(Pager& pager, const TableDef& table, const RowBytes& row,
              LongValues longValues = LongValues::Read);

// Checks the row as decodeRow does, long values read (what would throw
// there throws here), but puts together only the text and bytes of the
// columns `wanted` (by place in the table's columns): a whole-file check
// needs only the indexed ones. The others keep whether they are Null. `out`
// keeps its storage from row to row: a scan allocates only when a value
// outgrows the last.
void checkRowInto(Pager& pager, const TableDef& table, const RowBytes& row, const std::vector<bool>& wanted,
                  Row& out);

// One column only (cheaper than decodeRow when a query compares a few columns).
Value decodeColumn(Pager& pager, const TableDef& table, const RowBytes& row, const Column& column,
                   LongValues longValues = LongValues::Read);

}  // namespace lorvanta::jet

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

// The row at a location, or nothing when that slot is deleted.
std::optional<RowBytes> rowAt(Pager& pager, const TableDef& table, RowLocation location);

enum class LongValues { Read, Skip };

Row decodeRow(Pager& pager, const TableDef& table, const RowBytes& row,
              LongValues longValues = LongValues::Read);

// One column only (cheaper than decodeRow when a query compares a few columns).
Value decodeColumn(Pager& pager, const TableDef& table, const RowBytes& row, const Column& column,
                   LongValues longValues = LongValues::Read);

}  // namespace lorvanta::jet

// Adding one row to an existing table, as Jet does it on Update: defaults
// filled in, the row checked against its columns and indexes, placed on a
// page of the table with room (or a new one), usage maps, counts, the
// autonumber and every index updated, and all of it committed in one step.
// Whatever fails or is refused leaves the file as it was.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/data_page.h"
#include "jet/pager.h"

namespace lorvanta::jet {

// The values assigned so far to a new row; one slot per column of the table
// (TableDef::columns order), empty where nothing was assigned.
struct NewRow {
  std::vector<std::optional<Value>> assigned;
};

NewRow startRow(const Table& table);

// Assigns a text to the field named so (case-insensitive), converted for the
// column's type. Throws JetError(NotFound) for an unknown field and
// JetError(Unsupported) for a value the column refuses or an autonumber.
void assignText(const Table& table, NewRow& row, std::u16string_view field, std::u16string_view text);

// Every column's value as Update stores it: assigned values, else the
// default (autonumber, DefaultValue literal, Date()/Now()/Time() at `now`),
// else Null. Then checks sizes, Required and AllowZeroLength. Throws
// JetError naming the field; `autonumber` receives the value handed out.
Row completeRow(Pager& pager, const Table& table, const NewRow& row, double now,
                std::optional<std::uint32_t>& autonumber);

// The row's bytes as Jet lays them out for this table (all max_cols columns
// and var slots, text compressed where the column allows it).
std::vector<std::uint8_t> encodeRow(const TableDef& def, const Row& row);

// Writes the row: refuses when db.writeRefusal() is set, else runs every
// check, stages all pages and commits them through `journal`. On failure
// nothing is written and the transaction is rolled back. `now` is an OLE
// date for Date()/Now()/Time() defaults.
RowLocation insertRow(Database& db, Table& table, const NewRow& row, Journal& journal, double now);

}  // namespace lorvanta::jet

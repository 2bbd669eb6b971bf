// A new row before it is written: starting it, assigning text to its fields,
// and completing it as Update does (defaults, the autonumber, the checks).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "jet/base/value.h"
#include "jet/operation/table.h"
#include "jet/page/pager.h"
#include "jet/structure/row.h"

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
// `scanForAutonumber` false trusts def.lastAutonumber as the highest number in
// the table (a transaction that has already scanned once keeps it so).
Row completeRow(Pager& pager, const Table& table, const NewRow& row, double now,
                std::optional<std::uint32_t>& autonumber, bool scanForAutonumber = true);

}  // namespace lorvanta::jet

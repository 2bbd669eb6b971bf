// What the engine knows about each column type, in one place: its name, the
// room its value takes in a row, whether the creator makes it and whether its
// index keys are known, and how a fixed-width value is read from and written
// to the row's fixed area. Text conversion (value_convert), printing
// (value_format) and keys (index_key) each take their type's entry from here.
#pragma once

#include <cstdint>
#include <string>

#include "jet/bytes.h"
#include "jet/table_def.h"
#include "jet/value.h"

namespace lorvanta::jet {

inline constexpr int kVariableWidth = -1;

struct ColumnTypeInfo {
  std::uint8_t code = 0;
  const char* name = "";
  int fixedWidth = kVariableWidth;  // bytes in the fixed area; 0: Yes/No, whose value is its null-mask bit
  bool text = false;                // Text, Memo
  bool longValue = false;           // Memo, OLE: the row holds a descriptor
  bool keyed = false;               // index keys known (text: in the General sort order)
  bool created = false;             // the creator makes columns of this type
};

// Nothing for a code this engine does not know.
const ColumnTypeInfo* columnTypeInfo(std::uint8_t code);

// "Long Integer", "Date/Time"...; "type N" for an unknown code.
std::string columnTypeName(std::uint8_t code);

// A fixed-width value from its bytes in the row's fixed area (`field` holds
// exactly Column::fixedWidth() bytes).
Value readFixedValue(const Column& column, const ByteView& field);

// Writes a fixed-width value at `at` (Column::fixedWidth() bytes). Throws
// JetError(Unsupported) naming the column for a type with no fixed codec or
// a value of the wrong size.
void writeFixedValue(std::uint8_t* at, const Column& column, const Value& value);

}  // namespace lorvanta::jet

// What the engine knows about each column type, in one place: its name, the
// kind of value it holds, the room the value takes in a row and the range of
// its numbers, whether the creator makes it and whether its index keys are
// known, and how a fixed-width value is read from and written to the row's
// fixed area. The row reader and encoder, text conversion (value_convert),
// printing (value_format) and keys (index_key) all work from a type's kind and
// width, so a type of a known kind is one line of the table.
#pragma once

#include <cstdint>
#include <string>

#include "jet/base/bytes.h"
#include "jet/base/value.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

inline constexpr int kVariableWidth = -1;

// How a value is held (Value's fields) and what it means.
enum class ValueKind {
  YesNo,     // integer 0/1, the null-mask bit
  Unsigned,  // integer, little-endian unsigned
  Signed,    // integer, little-endian two's complement
  Money,     // integer x 10000, 8 bytes
  Float,     // real, IEEE single or double
  Date,      // real, an OLE date in 8 bytes
  Guid,      // bytes, 16, the first three groups little-endian
  Decimal,   // bytes, 17 (decimal.h)
  Text,      // text
  Binary,    // bytes
  Object,    // bytes, an OLE object
};

struct ColumnTypeInfo {
  std::uint8_t code = 0;
  const char* name = "";
  ValueKind kind = ValueKind::Binary;
  int fixedWidth = kVariableWidth;    // bytes in the fixed area; 0: Yes/No, whose value is its null-mask bit
  std::int64_t low = 0, high = 0;     // Unsigned and Signed: the numbers it holds
  bool longValue = false;             // Memo, OLE: the row holds a descriptor
  bool keyed = false;                 // index keys known (text: in the General sort order)
  bool created = false;               // the creator makes columns of this type
};

// Nothing for a code this engine does not know.
const ColumnTypeInfo* columnTypeInfo(std::uint8_t code);

// The entry of a known type; throws JetError(Unsupported) naming the code otherwise.
const ColumnTypeInfo& requireColumnType(std::uint8_t code);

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

// One decoded column value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lorvanta::jet {

struct Value {
  std::uint8_t type = 0;  // the column's type code (format::ColumnType)
  bool null = true;
  std::int64_t integer = 0;   // Yes/No (0/1), Byte, Integer, Long, Currency (x 10000)
  double real = 0;            // Single, Double, Date/Time (OLE date)
  std::u16string text;        // Text, Memo
  std::vector<std::uint8_t> bytes;  // Binary, OLE, GUID, Numeric (17 bytes), fixed binary
  std::uint8_t scale = 0;           // Numeric: the column's decimals
  // Memo/OLE not read (the reader was asked to skip long values): its length.
  bool longValueSkipped = false;
  std::uint32_t longValueLength = 0;
};

using Row = std::vector<Value>;  // in TableDef::columns order

}  // namespace lorvanta::jet

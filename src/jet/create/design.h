// What a new database is made of: tables with their columns, indexes and rows.
// The creator turns this into a Jet 4 file (create_database.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jet/base/format.h"
#include "jet/base/value.h"

namespace lorvanta::jet::create {

struct ColumnDesign {
  std::u16string name;
  format::ColumnType type = format::kTypeText;
  // Text: characters (1..255). Binary: bytes (1..255). Ignored otherwise.
  std::uint16_t size = 50;
  bool autonumber = false;  // Long: numbered 1, 2, ...; Replication ID: a random GUID; where a row gives Null
  std::uint8_t precision = 18, scale = 0;  // Decimal
  bool required = false;
  bool allowZeroLength = false;  // Text and Memo
  std::u16string defaultValue;   // the expression as Access stores it ("0", "\"A\""); empty = none
  bool unicodeCompression = true;  // Text and Memo, Access's default for new columns
  std::u16string validationRule;   // as Access stores it (">0", "Between 1 And 9"); empty = none
  std::u16string validationText;   // shown when a row breaks the rule
};

struct IndexColumn {
  std::u16string column;
  bool ascending = true;
};

struct IndexDesign {
  std::u16string name;
  std::vector<IndexColumn> columns;
  bool primaryKey = false;  // also unique and required
  bool unique = false;
  bool ignoreNulls = false;
  bool required = false;
};

// Gives the table's rows one at a time, so that a million of them never sit in
// memory at once: fills `row` with one Value per column, in column order, and
// returns false after the last. A Null in an autonumber column takes the next number.
using RowSource = std::function<bool(Row& row)>;

struct TableDesign {
  std::u16string name;
  std::vector<ColumnDesign> columns;
  std::vector<IndexDesign> indexes;
  RowSource rows;  // empty: the table has no rows
  std::u16string validationRule;  // over the whole row ("[A]<=[B]"); empty = none
  std::u16string validationText;
};

struct DatabaseDesign {
  std::u16string password;             // empty = none; at most 20 characters
  std::optional<double> creationDate;  // OLE date (days since 1899-12-30); default now
  std::vector<TableDesign> tables;
  // Access's layout: every map inline (type 0), the global map on page 1 too,
  // turned into reference maps by the insert once the file outgrows them.
  // Otherwise user tables and the global map refer to bitmap pages from the start.
  bool accessMaps = false;
  // Non-zero: the file is encoded with this database key, as Access's "Encode Database" leaves it.
  std::uint32_t databaseKey = 0;
};

// Value helpers for row sources.
Value textValue(std::u16string text);
Value integerValue(std::int64_t number);  // Byte, Integer, Long, Yes/No (0/1), Currency (x 10000)
Value realValue(double number);            // Single, Double, Date/Time
Value nullValue();

}  // namespace lorvanta::jet::create

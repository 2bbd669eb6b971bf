// Where each column and index of a new table goes: column numbers, fixed
// offsets, variable slots, real and logical indexes. Checks the description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/create/create_page_image.h"
#include "jet/create/design.h"
#include "jet/structure/table_def.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet::create {

struct ColumnLayout {
  ColumnDesign design;
  std::uint16_t number = 0;
  bool fixed = false;
  std::uint16_t fixedOffset = 0;  // fixed columns
  std::uint16_t varIndex = 0;     // variable columns
  std::uint16_t length = 0;       // descriptor +23
  std::uint8_t flags = 0;         // descriptor +15
  std::uint8_t extraFlags = 0;    // descriptor +16
  bool longValue() const { return design.type == format::kTypeMemo || design.type == format::kTypeOle; }
};

// The column as the read side describes it (the key encoder works on that).
Column readerColumn(const ColumnLayout& c);

struct RealIndexLayout {
  std::vector<std::pair<std::uint16_t, bool>> columns;  // column number, ascending
  std::uint8_t flags = 0x80;
  bool unique() const { return flags & format::kIndexUnique; }
  bool ignoreNulls() const { return flags & format::kIndexIgnoreNulls; }
  bool required() const { return flags & format::kIndexRequired; }
};

struct LogicalIndexLayout {
  std::u16string name;
  std::uint32_t number = 0;
  std::uint32_t realIndex = 0;
  std::uint8_t type = 0;  // 1 primary key
};

struct TableLayout {
  std::u16string name;
  bool system = false;
  std::vector<ColumnLayout> columns;  // in column-number order
  std::uint16_t varColumns = 0;
  std::uint16_t fixedSize = 0;
  std::vector<RealIndexLayout> realIndexes;
  std::vector<LogicalIndexLayout> logicalIndexes;  // in number order
  std::u16string validationRule, validationText;   // the table's own

  const ColumnLayout* column(const std::u16string& name) const;
  std::vector<std::size_t> longValueColumns() const;  // positions in `columns`
};

// A name as refusals quote it: ASCII, anything else as '?'.
std::string asciiName(const std::u16string& name);

// Throws JetError(Unsupported) naming the column or index that cannot be made.
TableLayout layoutTable(const std::u16string& name, const std::vector<ColumnDesign>& columns,
                        const std::vector<IndexDesign>& indexes, bool system = false);

}  // namespace lorvanta::jet::create

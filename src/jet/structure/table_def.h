// A table definition (TDEF): columns, indexes, usage maps, counters. Offsets
// into `buffer` are kept so that the insert can change a field in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/base/text.h"
#include "jet/page/pager.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {

struct Column {
  std::u16string name;
  std::uint8_t type = 0;
  std::uint16_t number = 0;     // position in the null mask; gaps where columns were dropped
  std::uint16_t varIndex = 0;   // slot in the row's variable-offset table
  std::uint16_t fixedOffset = 0;
  std::uint16_t length = 0;     // bytes (text: 2 x characters)
  std::uint8_t flags = 0;
  std::uint8_t extraFlags = 0;
  std::uint16_t sortOrderLcid = 0;  // text and memo
  std::uint8_t sortOrderVersion = 0;
  std::uint8_t precision = 0, scale = 0;  // numeric
  std::size_t descriptorOffset = 0;

  bool fixed() const;
  std::size_t fixedWidth() const;  // bytes in the row's fixed area (0 for Yes/No)
  bool autonumber() const;
  bool compressedUnicode() const;
  bool isLongValue() const;  // memo or OLE
  bool isText() const;       // text or memo
};

struct IndexColumn {
  std::uint16_t columnNumber = 0;
  bool ascending = true;
};

struct RealIndex {
  std::uint32_t number = 0;
  std::vector<IndexColumn> columns;
  MapRef usageMap;
  std::uint32_t rootPage = 0;
  std::uint8_t flags = 0;
  bool primaryKey = false;  // some logical primary key uses it
  std::uint32_t rowCountStat = 0, uniqueKeyCount = 0;
  std::size_t statsOffset = 0, definitionOffset = 0;

  bool unique() const;
  bool ignoreNulls() const;
  bool required() const;
};

struct LogicalIndex {
  std::uint32_t number = 0;
  std::uint32_t realIndex = 0;
  std::uint8_t relationshipSide = 0;
  std::int32_t relatedIndex = -1;
  std::uint32_t relatedTablePage = 0;
  std::uint8_t type = 0;  // 0 plain, 1 primary key, 2 foreign key
  std::u16string name;
  std::size_t definitionOffset = 0;
};

struct LongValueMaps {
  std::uint16_t columnNumber = 0;
  MapRef owned, free;
};

struct TableDef {
  std::uint32_t page = 0;
  std::vector<std::uint32_t> chain;    // the TDEF's pages, first one first
  std::vector<std::uint8_t> buffer;    // first page whole + bytes 8.. of the others
  std::uint32_t definitionLength = 0;
  std::uint32_t rowCount = 0;          // kept lazily by Jet: never iterate by it
  std::uint32_t lastAutonumber = 0;
  std::uint8_t tableType = 0;
  std::uint16_t maxColumns = 0;
  std::uint16_t varColumns = 0;
  MapRef ownedPages, freeSpacePages;
  std::vector<Column> columns;         // sorted by column number
  std::vector<RealIndex> realIndexes;
  std::vector<LogicalIndex> logicalIndexes;
  std::vector<LongValueMaps> longValueMaps;

  const Column* findColumn(std::u16string_view name) const;  // case-insensitive
  const Column* columnByNumber(std::uint16_t number) const;
};

// Reads and checks the definition at `page` (continuation pages followed, with
// a cycle and length limit).
TableDef readTableDef(Pager& pager, std::uint32_t page);

}  // namespace lorvanta::jet

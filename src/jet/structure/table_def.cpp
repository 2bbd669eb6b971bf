/*
 * Reads a table definition from its chain of pages into a TableDef, and answers simple questions
 * about its columns and indexes. The pages are joined into one buffer, cut to the stated length,
 * and then read front to back: one running offset passes from section to section, each reader
 * leaving it where the next begins. The order is therefore fixed, and later sections also lean on
 * earlier results, as when index columns are looked up among the columns already read. Counts,
 * lengths and references that cannot hold are thrown as corrupt, so no partly filled definition is
 * returned.
 */
#include "jet/structure/table_def.h"

#include <algorithm>
#include <set>
#include <string>

#include "jet/base/bytes.h"
#include "jet/base/text.h"
#include "jet/structure/column_type.h"

namespace lorvanta::jet {

using namespace format;

bool Column::fixed() const { return flags & kColFlagFixed; }
// The width known for the type wins; the descriptor's own length serves when the type is unknown
// or has no set width.
std::size_t Column::fixedWidth() const {
  const ColumnTypeInfo* t = columnTypeInfo(type);
  return t && t->fixedWidth != kVariableWidth ? static_cast<std::size_t>(t->fixedWidth) : length;
}
bool Column::autonumber() const { return flags & (kColFlagAutonumber | kColFlagGuidAutonumber); }
bool Column::compressedUnicode() const { return extraFlags & kColExtraCompressedUnicode; }
bool Column::isLongValue() const {
  const ColumnTypeInfo* t = columnTypeInfo(type);
  return t && t->longValue;
}
bool Column::isText() const {
  const ColumnTypeInfo* t = columnTypeInfo(type);
  return t && t->kind == ValueKind::Text;
}

// primaryKey comes from the logical indexes, not from this index's own flags, so the answer is
// complete only once readLogicalIndexes has run.
bool RealIndex::unique() const { return (flags & kIndexUnique) || primaryKey; }
bool RealIndex::ignoreNulls() const { return flags & kIndexIgnoreNulls; }
bool RealIndex::required() const { return (flags & kIndexRequired) || primaryKey; }

namespace {

// A name is a two-byte length in bytes, then its UCS-2 units. "Id" has length 4 and moves `off` on
// by 6. At most 255 units, or 510 bytes, are accepted, and an odd length is refused.
std::u16string readName(const ByteView& b, std::size_t& off) {
  std::uint16_t bytes = b.u16(off);
  if (bytes % 2 != 0 || bytes > 2 * 255) {
    throwCorrupt("a name in the table definition has length " + std::to_string(bytes), b.page(), off);
  }
  ByteView raw = b.sub(off + 2, bytes, "table definition name");
  std::u16string name;
  for (std::size_t i = 0; i < bytes; i += 2) name.push_back(static_cast<char16_t>(raw.u16(i)));
  off += 2u + bytes;
  return name;
}

MapRef mapAt(const ByteView& b, std::size_t off) { return MapRef{b.u8(off), b.u24(off + 1)}; }

}  // namespace

const Column* TableDef::findColumn(std::u16string_view name) const {
  for (const auto& c : columns) {
    if (sameName(c.name, name)) return &c;
  }
  return nullptr;
}

// A search, not a subscript: numbers may have gaps, so a column's number need not be its place in
// `columns`.
const Column* TableDef::columnByNumber(std::uint16_t number) const {
  for (const auto& c : columns) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

namespace {

// The counts in the header that size the sections after it.
struct SectionCounts {
  std::uint16_t columns = 0;
  std::uint32_t logicalIndexes = 0;
  std::uint32_t realIndexes = 0;
};

// The first page and its continuations, joined into t.buffer.
void readPageChain(Pager& pager, TableDef& t) {
  const std::uint32_t page = t.page;
  PageRef first = pager.page(page);
  if ((*first)[0] != kPageTableDef) {
    throwCorrupt("expected a table definition, found page type " + std::to_string((*first)[0]),
                 page, 0);
  }
  // The first page goes in whole, and continuations lose their header below, so a field that
  // crosses a page boundary lies in one piece in the buffer. Offsets on the first page are the
  // same in both.
  t.buffer.assign(first->begin(), first->end());
  t.chain.push_back(page);
  std::set<std::uint32_t> seen{page};
  std::uint32_t next = ByteView(*first, page).u32(kTdefNextPage);
  while (next != 0) {
    // `seen` starts with the first page, so a link back to any page of the chain fails to insert.
    // The size test allows kMaxTdefPages pages in all, the first included, and refuses the next
    // one before it is read.
    if (!seen.insert(next).second || seen.size() > kMaxTdefPages) {
      throwCorrupt("the table definition's page chain loops or is too long", t.chain.back(),
                   kTdefNextPage);
    }
    PageRef more = pager.page(next);
    if ((*more)[0] != kPageTableDef) {
      throwCorrupt("a continuation of table definition " + std::to_string(page) +
                       " is page type " + std::to_string((*more)[0]),
                   next, 0);
    }
    t.buffer.insert(t.buffer.end(), more->begin() + kTdefContinuationHeader, more->end());
    t.chain.push_back(next);
    next = ByteView(*more, next).u32(kTdefNextPage);
  }
}

// The header; returns the definition cut to its stated length.
ByteView readHeader(TableDef& t, SectionCounts& counts) {
  const std::uint32_t page = t.page;
  // This view, and those cut from it, point into t.buffer, so the buffer must not change until the
  // last section is read.
  ByteView b(t.buffer, page, 0, "table definition");
  if (b.u32(kTdefMagic) != kTdefMagicValue) {
    throwCorrupt("the table definition lacks its marker", page, kTdefMagic);
  }
  t.definitionLength = b.u32(kTdefLength);
  if (t.definitionLength > t.buffer.size() || t.definitionLength < kTdefHeaderSize) {
    throwCorrupt("the table definition's length " + std::to_string(t.definitionLength) +
                     " does not fit its " + std::to_string(t.chain.size()) + " page(s)",
                 page, kTdefLength);
  }
  // From here on the view ends at the stated length, so the section readers do not take leftover
  // bytes of the last page for part of the definition. The check above made sure that the header
  // itself fits.
  b = b.sub(0, t.definitionLength);
  t.rowCount = b.u32(kTdefRowCount);
  t.lastAutonumber = b.u32(kTdefAutonumber);
  t.tableType = b.u8(kTdefTableType);
  t.maxColumns = b.u16(kTdefMaxColumns);
  t.varColumns = b.u16(kTdefVarColumns);
  counts.columns = b.u16(kTdefColumns);
  counts.logicalIndexes = b.u32(kTdefLogicalIndexes);
  counts.realIndexes = b.u32(kTdefRealIndexes);
  t.ownedPages = mapAt(b, kTdefOwnedMap);
  t.freeSpacePages = mapAt(b, kTdefFreeMap);
  // These counts drive the loops that follow, so they are bounded first. Fewer columns than
  // maxColumns is normal, because column numbers may have gaps.
  if (counts.columns > t.maxColumns || counts.realIndexes > kMaxRealIndexes ||
      counts.logicalIndexes > 4 * kMaxRealIndexes) {
    throwCorrupt("the table definition's counts are impossible (" + std::to_string(counts.columns) +
                     " columns of " + std::to_string(t.maxColumns) + ", " +
                     std::to_string(counts.realIndexes) + " real / " +
                     std::to_string(counts.logicalIndexes) + " logical indexes)",
                 page, kTdefMaxColumns);
  }
  return b;
}

// One row count and unique-key count per real index.
std::vector<std::pair<std::uint32_t, std::uint32_t>> readIndexStats(const ByteView& b,
                                                                    std::uint32_t count,
                                                                    std::size_t& off) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stats;
  // Entry i belongs to real index i, whose definition comes only after the columns and their
  // names, so the pairs are held until readRealIndexes.
  for (std::uint32_t i = 0; i < count; ++i, off += kIndexStatsSize) {
    stats.emplace_back(b.u32(off), b.u32(off + 4));
  }
  return stats;
}

void readColumnDescriptors(const ByteView& b, std::uint16_t count, TableDef& t, std::size_t& off) {
  const std::uint32_t page = t.page;
  for (std::uint16_t i = 0; i < count; ++i, off += kColumnDescriptorSize) {
    ByteView d = b.sub(off, kColumnDescriptorSize, "column descriptor");
    Column c;
    // An offset in the joined buffer, not in a page. It is kept because sorting later parts the
    // column from its place among the descriptors.
    c.descriptorOffset = off;
    c.type = d.u8(kColType);
    c.number = d.u16(kColNumber);
    c.varIndex = d.u16(kColVarIndex);
    c.sortOrderLcid = d.u16(kColSortOrder);
    // These two bytes are the same ones just read as sortOrderLcid; both readings are stored
    // whatever the type.
    c.precision = d.u8(kColSortOrder);
    c.scale = d.u8(kColSortOrder + 1);
    c.sortOrderVersion = d.u8(kColSortVersion);
    c.flags = d.u8(kColFlags);
    c.extraFlags = d.u8(kColExtraFlags);
    c.fixedOffset = d.u16(kColFixedOffset);
    c.length = d.u16(kColLength);
    if (c.number >= t.maxColumns) {
      throwCorrupt("column number " + std::to_string(c.number) + " is not below the column count " +
                       std::to_string(t.maxColumns),
                   page, off + kColNumber);
    }
    // Fixed columns use no slot, and a Boolean's value lies in the row's null mask, so their
    // varIndex is not checked.
    if (!c.fixed() && c.type != kTypeBoolean && c.varIndex >= t.varColumns) {
      throwCorrupt("a variable column's slot " + std::to_string(c.varIndex) +
                       " is not below the slot count " + std::to_string(t.varColumns),
                   page, off + kColVarIndex);
    }
    t.columns.push_back(c);
  }
}

// The names follow in descriptor order; the columns are then kept in number order.
void readColumnNames(const ByteView& b, TableDef& t, std::size_t& off) {
  // Names carry no column number and are matched by position alone, so every name must be read
  // before the sort changes the order.
  for (auto& c : t.columns) c.name = readName(b, off);
  std::sort(t.columns.begin(), t.columns.end(),
            [](const Column& x, const Column& y) { return x.number < y.number; });
  // After the sort equal numbers are neighbours, so one pass finds them: 0, 1, 1 fails at i = 2.
  for (std::size_t i = 1; i < t.columns.size(); ++i) {
    if (t.columns[i].number == t.columns[i - 1].number) {
      throwCorrupt("two columns share number " + std::to_string(t.columns[i].number), t.page,
                   t.columns[i].descriptorOffset + kColNumber);
    }
  }
}

void readRealIndexes(const ByteView& b,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& stats,
                     TableDef& t, std::size_t& off) {
  const std::uint32_t page = t.page;
  // Must be the offset at which readTableDef starts reading the statistics, or statsOffset would
  // point at the wrong entry.
  const std::size_t statsStart = kTdefHeaderSize;
  for (std::uint32_t i = 0; i < stats.size(); ++i, off += kRealIndexSize) {
    ByteView d = b.sub(off, kRealIndexSize, "index definition");
    RealIndex r;
    r.number = i;
    r.definitionOffset = off;
    r.statsOffset = statsStart + i * kIndexStatsSize;
    r.rowCountStat = stats[i].first;
    r.uniqueKeyCount = stats[i].second;
    // Each slot is a two-byte column number and a flag byte of which bit 0 is kept; slot 2 starts
    // 6 bytes into the list, with its flag at 8. An empty slot is skipped, not taken as the end,
    // so a used one behind it still counts.
    for (std::size_t k = 0; k < kRealIndexColumnSlots; ++k) {
      std::uint16_t number = d.u16(kRealIndexColumns + 3 * k);
      if (number == 0xFFFF) continue;
      if (!t.columnByNumber(number)) {
        throwCorrupt("index " + std::to_string(i) + " names column number " + std::to_string(number) +
                         ", which the table does not have",
                     page, off + kRealIndexColumns + 3 * k);
      }
      r.columns.push_back({number, (d.u8(kRealIndexColumns + 3 * k + 2) & 0x01) != 0});
    }
    r.usageMap = mapAt(d, kRealIndexUsageMap);
    r.rootPage = d.u32(kRealIndexRoot);
    r.flags = d.u8(kRealIndexFlags);
    t.realIndexes.push_back(r);
  }
}

void readLogicalIndexes(const ByteView& b, std::uint32_t count, TableDef& t, std::size_t& off) {
  const std::uint32_t page = t.page;
  const std::size_t numReal = t.realIndexes.size();
  for (std::uint32_t i = 0; i < count; ++i, off += kLogicalIndexSize) {
    ByteView d = b.sub(off, kLogicalIndexSize, "logical index definition");
    LogicalIndex l;
    l.definitionOffset = off;
    l.number = d.u32(4);
    l.realIndex = d.u32(8);
    l.relationshipSide = d.u8(12);
    l.relatedIndex = d.i32(13);
    l.relatedTablePage = d.u32(17);
    l.type = d.u8(23);
    // Checked before the number is used as a subscript below; a table with no real indexes can
    // have no logical ones.
    if (l.realIndex >= numReal) {
      throwCorrupt("logical index " + std::to_string(i) + " uses real index " +
                       std::to_string(l.realIndex) + " of " + std::to_string(numReal),
                   page, off + 8);
    }
    // Several logical indexes may share one real index; a single primary key among them is enough
    // to mark it.
    if (l.type == kLogicalIndexPrimaryKey) t.realIndexes[l.realIndex].primaryKey = true;
    t.logicalIndexes.push_back(l);
  }
}

void readLogicalIndexNames(const ByteView& b, TableDef& t, std::size_t& off) {
  for (auto& l : t.logicalIndexes) l.name = readName(b, off);
}

// Long-value column maps until FF FF.
void readLongValueMaps(const ByteView& b, TableDef& t, std::size_t& off) {
  for (;;) {
    std::uint16_t number = b.u16(off);
    if (number == 0xFFFF) break;
    ByteView d = b.sub(off, kLongValueMapSize, "long-value map entry");
    t.longValueMaps.push_back({number, mapAt(d, 2), mapAt(d, 6)});
    off += kLongValueMapSize;
    // Bounds a list that lacks its end marker: with maxColumns 3, a fourth entry is refused.
    if (t.longValueMaps.size() > t.maxColumns) {
      throwCorrupt("the table definition's list of long-value maps does not end", t.page, off);
    }
  }
}

}  // namespace

TableDef readTableDef(Pager& pager, std::uint32_t page) {
  TableDef t;
  t.page = page;
  readPageChain(pager, t);
  SectionCounts counts;
  ByteView b = readHeader(t, counts);
  std::size_t off = kTdefHeaderSize;
  auto stats = readIndexStats(b, counts.realIndexes, off);
  readColumnDescriptors(b, counts.columns, t, off);
  readColumnNames(b, t, off);
  readRealIndexes(b, stats, t, off);
  readLogicalIndexes(b, counts.logicalIndexes, t, off);
  readLogicalIndexNames(b, t, off);
  readLongValueMaps(b, t, off);
  return t;
}

}  // namespace lorvanta::jet

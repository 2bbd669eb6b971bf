#include "jet/create/create_table_definition.h"

#include <algorithm>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/base/text.h"
#include "jet/create/create_page_image.h"
#include "jet/create/create_table_layout.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet::create {

namespace {

constexpr std::uint8_t kUserTable = 0x4E;
constexpr std::uint8_t kSystemTable = 0x53;
constexpr std::uint16_t kSortOrderLcid = format::kGeneralSortLcid;

struct Writer {
  std::vector<std::uint8_t> out;
  // Appends n zero bytes and returns the first of them, so fields a caller leaves alone stay 0.
  // The pointer holds only until the next append, which may move the buffer.
  std::uint8_t* grow(std::size_t n) {
    out.resize(out.size() + n, 0);
    return out.data() + out.size() - n;
  }
  void u8(std::uint8_t v) { *grow(1) = v; }
  void u16(std::uint16_t v) { putU16(grow(2), v); }
  void u32(std::uint32_t v) { putU32(grow(4), v); }
  void map(MapRef m) {
    u8(m.row);
    putU24(grow(3), m.page);
  }
  // The length counts bytes, not characters: "Id" is written as 4 and then two 16-bit units, with
  // no terminator.
  void name(const std::u16string& s) {
    u16(static_cast<std::uint16_t>(s.size() * 2));
    for (char16_t c : s) u16(c);
  }
};

// Sorts positions, not the layout itself, so index numbers stay as they were: with "PK" at 0 and
// "ByDate" at 1 the result is {1, 0}.
std::vector<std::size_t> logicalOrderByName(const TableLayout& layout) {
  std::vector<std::size_t> order(layout.logicalIndexes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return nameLess(layout.logicalIndexes[a].name, layout.logicalIndexes[b].name);
  });
  return order;
}

void writeHeader(Writer& w, const TableLayout& layout, const TablePlacement& at) {
  std::uint8_t* header = w.grow(format::kTdefHeaderSize);
  header[0] = format::kPageTableDef;
  header[1] = 0x01;
  putU32(header + format::kTdefMagic, format::kTdefMagicValue);
  putU32(header + format::kTdefRowCount, at.rowCount);
  putU32(header + format::kTdefAutonumber, at.lastAutonumber);
  header[24] = 0x01;  // Access numbers autonumber columns only with this set
  header[format::kTdefTableType] = layout.system ? kSystemTable : kUserTable;
  auto columns = static_cast<std::uint16_t>(layout.columns.size());
  putU16(header + format::kTdefMaxColumns, columns);
  putU16(header + format::kTdefVarColumns, layout.varColumns);
  putU16(header + format::kTdefColumns, columns);
  putU32(header + format::kTdefLogicalIndexes, static_cast<std::uint32_t>(layout.logicalIndexes.size()));
  putU32(header + format::kTdefRealIndexes, static_cast<std::uint32_t>(layout.realIndexes.size()));
  header[format::kTdefOwnedMap] = at.ownedMap.row;
  putU24(header + format::kTdefOwnedMap + 1, at.ownedMap.page);
  header[format::kTdefFreeMap] = at.freeMap.row;
  putU24(header + format::kTdefFreeMap + 1, at.freeMap.page);
}

void writeIndexStats(Writer& w, const TableLayout& layout, const TablePlacement& at) {
  for (std::size_t i = 0; i < layout.realIndexes.size(); ++i) {
    w.u32(at.indexes.at(i).entries);
    w.u32(at.indexes.at(i).distinctKeys);
    w.u32(0);
  }
}

void writeColumnDescriptors(Writer& w, const TableLayout& layout) {
  for (const ColumnLayout& c : layout.columns) {
    std::uint8_t* d = w.grow(format::kColumnDescriptorSize);
    d[format::kColType] = c.design.type;
    putU32(d + 1, format::kTdefMagicValue);
    putU16(d + format::kColNumber, c.number);
    putU16(d + format::kColVarIndex, c.fixed ? 0 : c.varIndex);
    putU16(d + 9, c.number);
    if (c.design.type == format::kTypeNumeric) {
      d[format::kColSortOrder] = c.design.precision;
      d[format::kColSortOrder + 1] = c.design.scale;
    } else {
      putU16(d + format::kColSortOrder, kSortOrderLcid);
    }
    d[format::kColFlags] = c.flags;
    d[format::kColExtraFlags] = c.extraFlags;
    putU16(d + format::kColFixedOffset, c.fixed ? c.fixedOffset : 0);
    putU16(d + format::kColLength, c.length);
  }
}

void writeColumnNames(Writer& w, const TableLayout& layout) {
  for (const ColumnLayout& c : layout.columns) w.name(c.design.name);
}

void writeRealIndexes(Writer& w, const TableLayout& layout, const TablePlacement& at) {
  for (std::size_t i = 0; i < layout.realIndexes.size(); ++i) {
    const RealIndexLayout& r = layout.realIndexes[i];
    std::uint8_t* d = w.grow(format::kRealIndexSize);
    putU32(d, format::kRealIndexMagicValue);
    for (std::size_t s = 0; s < format::kRealIndexColumnSlots; ++s) {
      std::uint8_t* slot = d + format::kRealIndexColumns + 3 * s;
      if (s < r.columns.size()) {
        putU16(slot, r.columns[s].first);
        slot[2] = r.columns[s].second ? 0x01 : 0x00;
      } else {
        putU16(slot, 0xFFFF);
      }
    }
    d[format::kRealIndexUsageMap] = at.indexes.at(i).map.row;
    putU24(d + format::kRealIndexUsageMap + 1, at.indexes.at(i).map.page);
    putU32(d + format::kRealIndexRoot, at.indexes.at(i).root);
    d[format::kRealIndexFlags] = r.flags;
  }
}

void writeLogicalIndexes(Writer& w, const TableLayout& layout, const std::vector<std::size_t>& order) {
  for (std::size_t i : order) {
    const LogicalIndexLayout& l = layout.logicalIndexes[i];
    std::uint8_t* d = w.grow(format::kLogicalIndexSize);
    putU32(d, format::kTdefMagicValue);
    putU32(d + 4, l.number);
    putU32(d + 8, l.realIndex);
    putU32(d + 13, 0xFFFFFFFF);  // no related index
    d[21] = 0x04;                // what Access writes for indexes that are not foreign keys
    d[22] = 0x04;
    d[23] = l.type;
  }
}

void writeLogicalIndexNames(Writer& w, const TableLayout& layout, const std::vector<std::size_t>& order) {
  for (std::size_t i : order) w.name(layout.logicalIndexes[i].name);
}

// One owned and one free-space map per memo or OLE column, then FF FF.
void writeLongValueMaps(Writer& w, const TableLayout& layout, const TablePlacement& at) {
  auto longValues = layout.longValueColumns();
  for (std::size_t k = 0; k < longValues.size(); ++k) {
    w.u16(layout.columns[longValues[k]].number);
    w.map(at.longValues.at(k).owned);
    w.map(at.longValues.at(k).free);
  }
  w.u16(0xFFFF);
}

}  // namespace

std::vector<std::uint8_t> tableDefinition(const TableLayout& layout, const TablePlacement& at) {
  Writer w;
  writeHeader(w, layout, at);
  writeIndexStats(w, layout, at);
  writeColumnDescriptors(w, layout);
  writeColumnNames(w, layout);
  writeRealIndexes(w, layout, at);
  // Access keeps the logical indexes sorted by name; their numbers say which is which.
  auto order = logicalOrderByName(layout);
  writeLogicalIndexes(w, layout, order);
  writeLogicalIndexNames(w, layout, order);
  writeLongValueMaps(w, layout, at);
  putU32(w.out.data() + format::kTdefLength, static_cast<std::uint32_t>(w.out.size()));
  return w.out;
}

std::uint32_t tableDefinitionPages(const TableLayout& layout) {
  TablePlacement none;
  // Blank entries are enough for the at() calls in tableDefinition; their zeros take as many bytes
  // as real values.
  none.indexes.resize(layout.realIndexes.size());
  none.longValues.resize(layout.longValueColumns().size());
  std::size_t length = tableDefinition(layout, none).size();
  if (length <= format::kPageSize) return 1;
  std::size_t rest = length - format::kPageSize;
  std::size_t perPage = format::kPageSize - format::kTdefContinuationHeader;
  // Rounds up: one byte past the first page gives 2 pages, as does a rest of exactly perPage, and
  // perPage + 1 gives 3.
  return static_cast<std::uint32_t>(1 + (rest + perPage - 1) / perPage);
}

void writeTableDefinition(PageImage& image, const std::vector<std::uint32_t>& pages,
                          const std::vector<std::uint8_t>& definition) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    PageData& page = image[pages[i]];
    page.fill(0);
    std::size_t used;
    if (i == 0) {
      used = std::min(definition.size(), format::kPageSize);
      std::copy_n(definition.begin(), used, page.begin());
    } else {
      page[0] = format::kPageTableDef;
      page[1] = 0x01;
      std::size_t n = std::min(definition.size() - at, format::kPageSize - format::kTdefContinuationHeader);
      std::copy_n(definition.begin() + static_cast<std::ptrdiff_t>(at), n,
                  page.begin() + format::kTdefContinuationHeader);
      used = format::kTdefContinuationHeader + n;
    }
    // `at` counts definition bytes only, so the header added to a continuation page is taken off
    // again.
    at += i == 0 ? used : used - format::kTdefContinuationHeader;
    bool last = i + 1 == pages.size();
    putU16(&page[2], static_cast<std::uint16_t>(last ? format::kPageSize - used - 8 : 0));
    // Links each page to the next, with 0 ending the chain. On the first page this has to follow
    // the copy, which would otherwise overwrite the link with the buffer's own bytes.
    putU32(&page[format::kTdefNextPage], last ? 0 : pages[i + 1]);
  }
  // Reached with bytes left over when `pages` is too short; the pages given have been written by
  // then.
  if (at != definition.size()) {
    throwError(ErrorKind::Unsupported, "A table definition did not fit its pages.");
  }
}

}  // namespace lorvanta::jet::create

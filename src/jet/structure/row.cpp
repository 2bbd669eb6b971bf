/*
 * Finds a table's stored rows and turns their bytes into column values. Finding a row, by page
 * scan or by location, yields a RowBytes whose span points into a page it keeps alive; overflow
 * pointers are followed at this stage, so decoding never has to deal with them. Decoding first
 * works out the row's layout from its tail, then fills one Value per column in the order of the
 * table's columns. A layout that does not fit the row is thrown as corrupt, not read as Null.
 */
#include "jet/structure/row.h"

#include <string>

#include "jet/base/bytes.h"
#include "jet/base/text.h"
#include "jet/structure/column_type.h"
#include "jet/structure/long_value.h"

namespace lorvanta::jet {

using namespace format;

namespace {

// The row's layout, found from its end.
struct RowLayout {
  std::uint16_t columnCount = 0;
  ByteView nullMask;
  std::uint16_t varCount = 0;
  std::size_t varTable = 0;  // offset of slot 0's offset word
  explicit RowLayout(const ByteView& row) : nullMask(row) {}
};

// Works backwards from the row's end: the null mask, then the slot count, then the offset words,
// with slot 0's word nearest the count. For a table without variable columns no such words are
// looked for, and varCount stays 0.
RowLayout layoutOf(const TableDef& t, const ByteView& row) {
  RowLayout l(row);
  l.columnCount = row.u16(0);
  std::size_t maskLength = (static_cast<std::size_t>(l.columnCount) + 7) / 8;
  if (maskLength + 2 > row.size()) {
    throwCorrupt("a row of " + std::to_string(row.size()) + " bytes cannot hold " +
                     std::to_string(l.columnCount) + " columns",
                 row.page(), row.base());
  }
  l.nullMask = row.sub(row.size() - maskLength, maskLength, "null mask");
  if (t.varColumns > 0) {
    std::size_t end = row.size() - maskLength;
    if (end < 4) throwCorrupt("a row is too short for its variable columns", row.page(), row.base());
    l.varCount = row.u16(end - 2);
    // One offset word more than there are slots, since the last slot needs an end too, plus the
    // count word. Two slots take 2 * 3 + 2 = 8 bytes; with the leading column count, 10 bytes must
    // precede the null mask.
    std::size_t tableBytes = 2u * (l.varCount + 1u) + 2u;
    if (tableBytes + 2 > end) {
      throwCorrupt("a row's variable-column table (" + std::to_string(l.varCount) +
                       " slots) does not fit the row",
                   row.page(), row.base() + end - 2);
    }
    l.varTable = end - 4;
  }
  return l;
}

// A set bit means the column has a value: column 10 is bit 2 of mask byte 1. A number past the
// row's own column count is absent, and its bit is not looked up.
bool present(const RowLayout& l, std::uint16_t number) {
  if (number >= l.columnCount) return false;
  return (l.nullMask.u8(number / 8) >> (number % 8)) & 1;
}

// Into `v`, whose text and bytes keep their storage for the next row.
void decodeFieldInto(Pager& pager, const Column& c, const ByteView& f, Value& v) {
  v.null = false;
  switch (c.type) {
    case kTypeText: decodeTextInto(f.span(), v.text); break;
    case kTypeMemo: decodeTextInto(readLongValue(pager, f.span(), f.page(), f.base()), v.text); break;
    case kTypeOle: v.bytes = readLongValue(pager, f.span(), f.page(), f.base()); break;
    case kTypeBinary: v.bytes.assign(f.span().begin(), f.span().end()); break;
    default: v = readFixedValue(c, f);
  }
}

// Without `build`, text and binary columns are only found within the row
// (nothing in their bytes can fail to decode) and long values only read.
void decodeColumnInto(Pager& pager, const ByteView& row, const RowLayout& l, const Column& c, LongValues longValues,
                      Value& v, bool build = true) {
  v.type = c.type;
  v.null = true;
  v.integer = 0;
  v.real = 0;
  v.text.clear();
  v.bytes.clear();
  v.scale = 0;
  v.longValueSkipped = false;
  v.longValueLength = 0;
  if (c.type == kTypeBoolean) {
    // A Boolean's mask bit is its value, so it is never Null, and one the row does not cover reads
    // as false.
    v.null = false;
    v.integer = present(l, c.number) ? 1 : 0;
    return;
  }
  if (!present(l, c.number)) return;
  ByteView field = row;
  if (c.fixed()) {
    field = row.sub(2u + c.fixedOffset, c.fixedWidth(), "fixed column");
  } else {
    if (c.varIndex >= l.varCount) return;
    // Offset words run downwards, so a slot ends where the next lower word says: with varTable 40,
    // slot 1's start is read at 38 and its end at 36. Equal words give an empty value, not Null.
    std::size_t at = l.varTable - 2u * c.varIndex;
    std::uint16_t start = row.u16(at);
    std::uint16_t end = row.u16(at - 2);
    if (start > end || end > l.varTable - 2u * l.varCount) {
      throwCorrupt("variable column '" + std::string(c.name.begin(), c.name.end()) +
                       "' spans " + std::to_string(start) + ".." + std::to_string(end) +
                       ", outside its row",
                   row.page(), row.base() + at);
    }
    field = row.sub(start, end - start, "variable column");
  }
  if (c.isLongValue() && longValues == LongValues::Skip) {
    v.null = false;
    v.longValueSkipped = true;
    v.longValueLength = parseLongValue(field.span(), field.page(), field.base()).length;
    return;
  }
  if (!build && (c.type == kTypeText || c.type == kTypeBinary)) {
    v.null = false;
    return;
  }
  // The bytes are thrown away; the call is made for the errors it raises when the value's pages
  // are damaged.
  if (!build && c.isLongValue()) {
    v.null = false;
    readLongValue(pager, field.span(), field.page(), field.base());
    return;
  }
  decodeFieldInto(pager, c, field, v);
}

}  // namespace

Value decodeColumn(Pager& pager, const TableDef& t, const RowBytes& r, const Column& c, LongValues longValues) {
  ByteView row(r.bytes, r.storedAt.page, 0, "row");
  Value v;
  decodeColumnInto(pager, row, layoutOf(t, row), c, longValues, v);
  return v;
}

namespace {

// The layout is found once for all the columns; without `wanted`, every
// column is put together.
void decodeColumnsInto(Pager& pager, const TableDef& t, const RowBytes& r, LongValues longValues,
                       const std::vector<bool>* wanted, Row& out) {
  ByteView row(r.bytes, r.storedAt.page, 0, "row");
  const RowLayout layout = layoutOf(t, row);
  out.resize(t.columns.size());
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    // A `wanted` shorter than the column list counts the columns beyond it as not wanted.
    const bool build = !wanted || (i < wanted->size() && (*wanted)[i]);
    decodeColumnInto(pager, row, layout, t.columns[i], longValues, out[i], build);
  }
}

}  // namespace

Row decodeRow(Pager& pager, const TableDef& t, const RowBytes& r, LongValues longValues) {
  Row out;
  decodeColumnsInto(pager, t, r, longValues, nullptr, out);
  return out;
}

void checkRowInto(Pager& pager, const TableDef& t, const RowBytes& r, const std::vector<bool>& wanted, Row& out) {
  decodeColumnsInto(pager, t, r, LongValues::Read, &wanted, out);
}

namespace {

// The slot must be live or an overflow pointer. A pointer holds the target's row in its first byte
// and the page in the next three. `location` stays the slot an index names, while storedAt, bytes
// and keepAlive move together, so that the span's page stays held.
std::optional<RowBytes> resolve(Pager& pager, const TableDef& t, RowLocation at, const PageRef& page,
                                const RowSlot& slot) {
  RowBytes r;
  r.location = at;
  r.storedAt = at;
  r.keepAlive = page;
  r.bytes = std::span(*page).subspan(slot.start, slot.end - slot.start);
  if (slot.overflowPointer()) {
    ByteView ptr(r.bytes, at.page, slot.start, "overflow pointer");
    RowLocation target{ptr.u24(1), ptr.u8(0)};
    PageRef targetPage = pager.page(target.page);
    checkDataPage(*targetPage, target.page, t.page);
    RowSlot targetSlot;
    auto bytes = rowBytes(*targetPage, target.page, target.row, &targetSlot);
    // Without this mark a damaged pointer could pass off another slot's bytes as this row.
    if (!targetSlot.overflowTarget()) {
      throwCorrupt("an overflow pointer leads to a row that is not an overflow target", target.page,
                   targetSlot.start);
    }
    r.storedAt = target;
    r.keepAlive = targetPage;
    r.bytes = bytes;
  }
  return r;
}

}  // namespace

std::optional<RowBytes> rowAt(Pager& pager, const TableDef& t, RowLocation at) {
  PageRef page = pager.page(at.page);
  checkDataPage(*page, at.page, t.page);
  RowSlot slot;
  rowBytes(*page, at.page, at.row, &slot);
  if (!slot.live() && !slot.overflowPointer()) return std::nullopt;
  return resolve(pager, t, at, page, slot);
}

bool scanPageRows(Pager& pager, const TableDef& t, std::uint32_t pageNumber, const PageRef& page,
                  const std::function<bool(const RowBytes&)>& visit) {
  checkDataPage(*page, pageNumber, t.page);
  auto slots = readRowSlots(*page, pageNumber);
  // One RowBytes for the rows stored here: the page is held once, not once per row.
  RowBytes here;
  here.keepAlive = page;
  // `here` is overwritten for the next row and a followed row is a temporary, so a visitor must
  // copy a RowBytes it wants to keep.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const RowLocation at{pageNumber, static_cast<std::uint8_t>(i)};
    if (slots[i].overflowPointer()) {
      if (!visit(*resolve(pager, t, at, page, slots[i]))) return false;
    } else if (slots[i].live()) {
      here.location = here.storedAt = at;
      here.bytes = std::span(*page).subspan(slots[i].start, slots[i].end - slots[i].start);
      if (!visit(here)) return false;
    }
  }
  return true;
}

void scanRows(Pager& pager, const TableDef& t, const std::function<bool(const RowBytes&)>& visit) {
  // The map is read once, before the first visit, so pages added to it during the scan are not
  // visited.
  UsageMap owned = readUsageMap(pager, t.ownedPages);
  for (std::uint32_t pageNumber : owned.pages) {
    if (!scanPageRows(pager, t, pageNumber, pager.page(pageNumber), visit)) return;
  }
}

}  // namespace lorvanta::jet

/*
 * Encodes rows and adds them to a table inside one pager transaction. RowBatch opens the
 * transaction, insert completes, encodes, places and indexes each row, and commit writes the
 * changed counters into the table definition and hands the staged pages to the pager with a
 * journal. The in-memory table definition changes along with the pages, so a copy is kept and put
 * back on rollback. A failure after placing has begun marks the batch as broken, and from then on
 * it can only be rolled back. insertRow is the same path for a single row.
 */
#include "jet/row_insert.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "common/utf16.h"
#include "jet/bytes.h"
#include "jet/create_data_pages.h"
#include "jet/create_page_image.h"
#include "jet/create_row_encoder.h"
#include "jet/error.h"
#include "jet/index_insert.h"
#include "jet/page_allocator.h"

namespace lorvanta::jet {

namespace {

using namespace format;

constexpr std::size_t kInlineLongValue = 64;

std::size_t fixedWidth(const Column& c) {
  switch (c.type) {
    // A Yes/No value takes no room in the fixed area; encodeRow keeps it as a bit of the null
    // mask.
    case kTypeBoolean: return 0;
    case kTypeByte: return 1;
    case kTypeInteger: return 2;
    case kTypeLong: case kTypeSingle: return 4;
    case kTypeCurrency: case kTypeDouble: case kTypeDateTime: return 8;
    case kTypeGuid: return 16;
    // The width is needed even though putFixed refuses such values: a Null numeric column still
    // takes its place in the fixed area.
    case kTypeNumeric: return 17;
    default: return c.length;
  }
}

[[noreturn]] void refuseColumn(const Column& c, const std::string& why) {
  throwError(ErrorKind::Unsupported, "Field '" + toUtf8(c.name) + "': " + why + "; nothing was written.");
}

// Integers are cut to the column's width, so their range must have been checked before this point.
void putFixed(std::uint8_t* at, const Column& c, const Value& v) {
  switch (c.type) {
    case kTypeByte: at[0] = static_cast<std::uint8_t>(v.integer); break;
    case kTypeInteger: putU16(at, static_cast<std::uint16_t>(v.integer)); break;
    case kTypeLong: putU32(at, static_cast<std::uint32_t>(v.integer)); break;
    case kTypeCurrency: create::putU64(at, static_cast<std::uint64_t>(v.integer)); break;
    case kTypeSingle: {
      const float f = static_cast<float>(v.real);
      std::uint32_t bits;
      // Copies the bit pattern; a cast to an integer would convert the number instead.
      std::memcpy(&bits, &f, sizeof bits);
      putU32(at, bits);
      break;
    }
    case kTypeDouble:
    case kTypeDateTime: create::putF64(at, v.real); break;
    case kTypeGuid:
      if (v.bytes.size() != 16) refuseColumn(c, "a Replication ID has 16 bytes");
      std::memcpy(at, v.bytes.data(), 16);
      break;
    default: refuseColumn(c, "this engine does not write values of this type");
  }
}

std::vector<std::uint8_t> variableBytes(const Column& c, const Value& v) {
  switch (c.type) {
    case kTypeText: return create::storedText(v.text, c.compressedUnicode());
    case kTypeBinary: return v.bytes;
    case kTypeMemo:
    case kTypeOle: {
      std::vector<std::uint8_t> data =
          c.type == kTypeMemo ? create::storedText(v.text, c.compressedUnicode()) : v.bytes;
      // The limit applies to the encoded bytes, not the character count.
      if (data.size() > kInlineLongValue) {
        refuseColumn(c, "a memo or OLE value longer than 64 bytes needs long-value pages, which this "
                        "engine does not write");
      }
      std::vector<std::uint8_t> out(kLongValueDescriptorSize, 0);
      // Length and inline flag share the first four bytes; the rest of the descriptor stays zero
      // and the data follows it directly.
      putU32(out.data(), static_cast<std::uint32_t>(data.size()) | kLongValueInline);
      out.insert(out.end(), data.begin(), data.end());
      return out;
    }
    default: refuseColumn(c, "this engine does not write values of this type");
  }
}

// A data page that can take `length` more bytes: its free space must agree
// with its rows (a page that disagrees lost or gained a row: nothing is
// written into such a file).
bool hasRoom(Pager& pager, const TableDef& def, std::uint32_t p, std::size_t length) {
  PageRef page = pager.page(p);
  checkDataPage(*page, p, def.page);
  std::vector<RowSlot> slots = readRowSlots(*page, p);
  // Rows fill the page from its end and the offset table grows from the front, so the free space
  // is the gap between the lowest row and the table. On an empty page the lowest row is the page
  // end.
  std::size_t lowest = kPageSize;
  for (const RowSlot& s : slots) lowest = std::min<std::size_t>(lowest, s.start);
  const std::size_t tableEnd = kDataRowOffsets + 2 * slots.size();
  const std::size_t room = lowest - tableEnd;
  const std::uint16_t recorded = ByteView(*page, p).u16(kDataFreeSpace);
  if (recorded != room) {
    throwCorrupt("the data page records " + std::to_string(recorded) + " bytes free, but its row count of " +
                     std::to_string(slots.size()) + " leaves " + std::to_string(room) + "; nothing was written",
                 p, kDataFreeSpace);
  }
  // The extra 2 bytes are the new row's entry in the offset table.
  return slots.size() < kMaxRowsPerPage && room >= length + 2;
}

// Does no room check of its own: the page must have passed hasRoom or be freshly initialised. The
// new row takes the next slot number, so existing row locations stay valid.
RowLocation placeOnPage(PageData& page, std::uint32_t pageNumber, std::span<const std::uint8_t> row) {
  std::vector<RowSlot> slots = readRowSlots(page, pageNumber);
  std::size_t lowest = kPageSize;
  for (const RowSlot& s : slots) lowest = std::min<std::size_t>(lowest, s.start);
  const std::size_t start = lowest - row.size();
  const std::size_t n = slots.size();
  std::memcpy(&page[start], row.data(), row.size());
  putU16(&page[kDataRowOffsets + 2 * n], static_cast<std::uint16_t>(start));
  putU16(&page[kDataRowCount], static_cast<std::uint16_t>(n + 1));
  // The entry just added counts as used: 100 free bytes and a 30-byte row leave 68. hasRoom
  // compares this number with the rows on the next visit.
  putU16(&page[kDataFreeSpace], static_cast<std::uint16_t>(start - (kDataRowOffsets + 2 * (n + 1))));
  return {pageNumber, static_cast<std::uint8_t>(n)};
}

// The definition buffer back onto its pages (only the pages that changed).
void stageTableDef(Pager& pager, const TableDef& def) {
  for (std::size_t i = 0; i < def.chain.size(); ++i) {
    // The buffer holds the first page whole and the later pages without their headers, so page 1
    // of the chain starts at kPageSize and page 2 one shortened page further on.
    const std::size_t from = i == 0 ? 0 : kPageSize + (i - 1) * (kPageSize - kTdefContinuationHeader);
    const std::size_t into = i == 0 ? 0 : kTdefContinuationHeader;
    const std::size_t length = kPageSize - into;
    if (from + length > def.buffer.size()) throwCorrupt("the table definition buffer is short", def.page, from);
    PageRef current = pager.page(def.chain[i]);
    if (std::equal(def.buffer.begin() + static_cast<std::ptrdiff_t>(from),
                   def.buffer.begin() + static_cast<std::ptrdiff_t>(from + length), current->begin() + static_cast<std::ptrdiff_t>(into))) {
      continue;
    }
    PageData& page = pager.stage(def.chain[i]);
    // Starts past the header of a continuation page, so its link to the next page is left alone.
    std::copy_n(def.buffer.begin() + static_cast<std::ptrdiff_t>(from), length, page.begin() + static_cast<std::ptrdiff_t>(into));
  }
}

}  // namespace

// Lays a row out as a 16-bit column count, the fixed area, the variable data, a trailer of offsets
// and the null mask. The trailer exists only if the table has variable columns.
std::vector<std::uint8_t> encodeRow(const TableDef& def, const Row& row) {
  if (row.size() != def.columns.size()) {
    throwError(ErrorKind::Unsupported, "A new row has " + std::to_string(row.size()) + " values for " +
                                           std::to_string(def.columns.size()) + " columns.");
  }
  std::size_t fixedArea = 0;
  for (const Column& c : def.columns) {
    // The area reaches to the end of the furthest fixed column, so Null columns and gaps keep
    // their place as zeros.
    if (c.fixed() && c.type != kTypeBoolean) fixedArea = std::max(fixedArea, c.fixedOffset + fixedWidth(c));
  }
  std::vector<std::uint8_t> out(2 + fixedArea, 0);
  putU16(out.data(), def.maxColumns);
  // Rounded up to whole bytes, so 9 columns take 2. Bits go by column number, not by position in
  // the list, and a set bit means a value is present.
  std::vector<std::uint8_t> nullMask((def.maxColumns + 7u) / 8u, 0);
  auto present = [&](std::uint16_t n) { nullMask[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8)); };
  std::vector<const Column*> bySlot(def.varColumns, nullptr);
  std::vector<const Value*> slotValue(def.varColumns, nullptr);

  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const Column& c = def.columns[i];
    const Value& v = row[i];
    if (c.type == kTypeBoolean) {
      // For Yes/No columns the mask bit is the value itself.
      if (!v.null && v.integer != 0) present(c.number);
    } else if (c.fixed()) {
      if (v.null) continue;
      putFixed(out.data() + 2 + c.fixedOffset, c, v);
      present(c.number);
    } else {
      // Variable columns are collected first and written in varIndex order, which may differ from
      // the column order.
      bySlot[c.varIndex] = &c;
      slotValue[c.varIndex] = &v;
    }
  }
  std::vector<std::uint16_t> starts(def.varColumns, 0);
  for (std::uint16_t k = 0; k < def.varColumns; ++k) {
    // Taken before the Null test, so a skipped column starts where the next one does and has
    // length zero.
    starts[k] = static_cast<std::uint16_t>(out.size());
    if (!bySlot[k] || slotValue[k]->null) continue;  // dropped columns keep an empty span
    std::vector<std::uint8_t> bytes = variableBytes(*bySlot[k], *slotValue[k]);
    out.insert(out.end(), bytes.begin(), bytes.end());
    present(bySlot[k]->number);
  }
  if (def.varColumns > 0) {
    std::vector<std::uint8_t> trailer(2 + 2u * def.varColumns + 2);
    putU16(trailer.data(), static_cast<std::uint16_t>(out.size()));
    for (std::uint16_t k = 0; k < def.varColumns; ++k) {
      // Offsets are stored last column first. With starts 10 and 15 and data ending at 22, the
      // trailer reads 22, 15, 10, 2.
      putU16(&trailer[2 + 2u * (def.varColumns - 1u - k)], starts[k]);
    }
    putU16(&trailer[2 + 2u * def.varColumns], def.varColumns);
    out.insert(out.end(), trailer.begin(), trailer.end());
  }
  out.insert(out.end(), nullMask.begin(), nullMask.end());
  if (out.size() > create::kMaxRowSize) {
    throwError(ErrorKind::Unsupported, "The new row is " + std::to_string(out.size()) +
                                           " bytes, longer than a Jet row can be; nothing was written.");
  }
  return out;
}

RowLocation insertRow(Database& db, Table& table, const NewRow& values, Journal& journal, double now) {
  // Covers a throw from the RowBatch constructor as well. In the other cases the batch's
  // destructor has already rolled back by the time the handler runs.
  TableDef original = table.def;
  try {
    RowBatch batch(db, table, now);
    RowLocation where = batch.insert(values);
    batch.commit(journal);
    return where;
  } catch (...) {
    table.def = std::move(original);
    throw;
  }
}

RowBatch::RowBatch(Database& db, Table& table, double now)
    : db_(db), table_(table), now_(now), allocator_(db.pager()) {
  // Tested before begin, so a refused database has no transaction to undo.
  if (!db.writeRefusal().empty()) throwError(ErrorKind::Unsupported, db.writeRefusal());
  Pager& pager = db.pager();
  pager.begin();
  try {
    original_ = table.def;
    indexes_ = std::make_unique<TableIndexes>(pager, table_);
    // Pages in both the owned and the free-space map, tried newest first.
    UsageMap owned = readUsageMap(pager, table.def.ownedPages);
    UsageMap free = readUsageMap(pager, table.def.freeSpacePages);
    // Needs both page lists in ascending order and gives an ascending result, so back() is the
    // highest page number.
    std::ranges::set_intersection(free.pages, owned.pages, std::back_inserter(withRoom_));
  } catch (...) {
    pager.rollback();
    throw;
  }
}

RowBatch::~RowBatch() {
  // Leaving scope without a successful commit undoes the batch.
  if (open_) rollback();
}

RowLocation RowBatch::place(std::span<const std::uint8_t> bytes) {
  Pager& pager = db_.pager();
  TableDef& def = table_.def;
  // Pages examined that cannot take the row leave the free-space map, as Jet does.
  while (!withRoom_.empty()) {
    const std::uint32_t p = withRoom_.back();
    // A page that takes the row stays in the list and is tried first for the next one.
    if (hasRoom(pager, def, p, bytes.size())) return placeOnPage(pager.stage(p), p, bytes);
    setPageInMap(pager, def.freeSpacePages, p, false);
    withRoom_.pop_back();
  }
  const std::uint32_t page = allocator_.allocate(def.ownedPages);
  create::initDataPage(pager.stage(page), def.page);
  RowLocation where = placeOnPage(pager.stage(page), page, bytes);
  // The page is already in the owned map through allocate. It needs to be in both maps, since the
  // constructor looks for room only in pages found in both.
  setPageInMap(pager, def.freeSpacePages, page, true);
  withRoom_.push_back(page);
  return where;
}

RowLocation RowBatch::insert(const NewRow& values) {
  if (broken_ || !open_) throwError(ErrorKind::Unsupported, "An earlier row of this transaction failed; nothing more is written.");
  Pager& pager = db_.pager();
  TableDef& def = table_.def;
  std::optional<std::uint32_t> autonumber;
  // Completing, encoding and checking come before the first change, so a row refused in these
  // steps leaves the batch usable for further rows. The table is scanned for numbers only until
  // one has been issued; after that the counter is kept up to date below.
  const Row row = completeRow(pager, table_, values, now_, autonumber, !scannedAutonumber_);
  const std::vector<std::uint8_t> bytes = encodeRow(def, row);
  indexes_->check(row);

  broken_ = true;  // from here a failure leaves staged changes behind
  RowLocation where = place(bytes);
  // Follows place because the index entries need the row's location.
  indexes_->add(row, where, allocator_);
  def.rowCount += 1;
  if (autonumber) {
    def.lastAutonumber = *autonumber;
    scannedAutonumber_ = true;
  }
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    // A number given for the autonumber column moves the counter too.
    const Column& c = def.columns[i];
    // With the counter at 57, a given 100 moves it to 100 and the next number is 101; a given 20
    // changes nothing.
    if (c.autonumber() && c.type == kTypeLong && !row[i].null && row[i].integer > static_cast<std::int32_t>(def.lastAutonumber)) {
      def.lastAutonumber = static_cast<std::uint32_t>(row[i].integer);
    }
  }
  broken_ = false;
  ++rows_;
  return where;
}

void RowBatch::commit(Journal& journal) {
  // Throws outside the try block, so the rollback is left to the destructor or to an explicit
  // call.
  if (broken_ || !open_) throwError(ErrorKind::Unsupported, "A failed transaction cannot be committed; it is rolled back.");
  Pager& pager = db_.pager();
  TableDef& def = table_.def;
  try {
    // Inserts count in memory only, so the totals have to reach the buffer before stageTableDef
    // copies it to the pages.
    putU32(&def.buffer[kTdefRowCount], def.rowCount);
    if (def.lastAutonumber != original_.lastAutonumber) putU32(&def.buffer[kTdefAutonumber], def.lastAutonumber);
    indexes_->stage();
    stageTableDef(pager, def);
    pager.commit(journal);
    // Set only after the pager has committed; until then a throw must still find the batch open,
    // or rollback would do nothing.
    open_ = false;
  } catch (...) {
    rollback();
    throw;
  }
}

void RowBatch::rollback() {
  if (!open_) return;
  // Cleared first, so a second call, such as the destructor's after a failed commit, returns at
  // once.
  open_ = false;
  db_.pager().rollback();
  indexes_.reset();
  // Brings back the row count, the autonumber counter and the definition buffer as they were when
  // the batch began.
  table_.def = original_;
}

}  // namespace lorvanta::jet

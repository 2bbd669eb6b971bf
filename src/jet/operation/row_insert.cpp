/*
 * Stages new rows of one table in a pager transaction and writes them, their index entries and the
 * table's counters out together. A RowBatch begins the transaction when built; each insert
 * completes, checks and places one row; commit copies the counters into the definition buffer,
 * stages the changed pages and runs the page checks before the pager writes. Since table.def
 * changes in memory as rows go in, rollback puts back the copy taken at the start. open_ ends with
 * commit or rollback, and broken_ marks an insert that stopped part way.
 */
#include "jet/operation/row_insert.h"

#include <algorithm>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/append_check.h"
#include "jet/operation/index_insert.h"
#include "jet/operation/rewrite_check.h"
#include "jet/structure/data_page_write.h"
#include "jet/structure/page_allocator.h"
#include "jet/structure/row_long_values.h"

namespace lorvanta::jet {

namespace {

using namespace format;

// A page that fails checkDataPage throws here, before its room is worked out, rather than being
// passed over as full.
bool dataPageHasRoom(Pager& pager, const TableDef& def, std::uint32_t p, std::size_t length) {
  PageRef page = pager.page(p);
  checkDataPage(*page, p, def.page);
  return hasRoom(*page, p, length, "data page");
}

// The definition buffer back onto its pages (only the pages that changed).
void stageTableDef(Pager& pager, const TableDef& def) {
  for (std::size_t i = 0; i < def.chain.size(); ++i) {
    // The first page lies in the buffer whole, each later one without its continuation header.
    // With pages of 4096 bytes and a header of 8, for example, the pages begin at buffer offsets
    // 0, 4096 and 8184.
    const std::size_t from = i == 0 ? 0 : kPageSize + (i - 1) * (kPageSize - kTdefContinuationHeader);
    const std::size_t into = i == 0 ? 0 : kTdefContinuationHeader;
    const std::size_t length = kPageSize - into;
    if (from + length > def.buffer.size()) throwCorrupt("the table definition buffer is short", def.page, from);
    PageRef current = pager.page(def.chain[i]);
    if (std::equal(def.buffer.begin() + static_cast<std::ptrdiff_t>(from),
                   def.buffer.begin() + static_cast<std::ptrdiff_t>(from + length), current->begin() + static_cast<std::ptrdiff_t>(into))) {
      continue;
    }
    // Only the bytes from `into` on are replaced, so a continuation page keeps its own header,
    // which the buffer does not hold.
    PageData& page = pager.stage(def.chain[i]);
    std::copy_n(def.buffer.begin() + static_cast<std::ptrdiff_t>(from), length, page.begin() + static_cast<std::ptrdiff_t>(into));
  }
}

}  // namespace

RowLocation insertRow(Database& db, Table& table, const NewRow& values, double now) {
  TableDef original = table.def;
  try {
    RowBatch batch(db, table, now);
    RowLocation where = batch.insert(values);
    batch.commit();
    return where;
  } catch (...) {
    table.def = std::move(original);
    throw;
  }
}

namespace {

// Evaluated as an argument of the delegated constructor, so a refusal comes before pager.begin()
// and leaves no transaction to undo.
Pager& writablePager(Database& db) {
  if (const std::string why = db.writeRefusal(); !why.empty()) throwError(ErrorKind::Unsupported, why);
  return db.pager();
}

}  // namespace

RowBatch::RowBatch(Database& db, Table& table, double now) : RowBatch(writablePager(db), table, now) {
  // The delegated constructor has completed by now, so if reading the catalog throws, the
  // destructor still runs and rolls back.
  for (const CatalogEntry& entry : db.catalog().tables(true)) tableDefs_.push_back(entry.tableDefPage());
}

RowBatch::RowBatch(Pager& pager, Table& table, double now)
    : pager_(pager), table_(table), now_(now), allocator_(pager) {
  pager.begin();
  try {
    original_ = table.def;
    indexes_ = std::make_unique<TableIndexes>(pager, table_);
    longValues_ = std::make_unique<LongValueWriter>(pager, table_.def, allocator_);
    room_.emplace(pager, table.def.ownedPages, table.def.freeSpacePages);
  } catch (...) {
    // The destructor does not run when this constructor throws, so the transaction begun above is
    // ended by hand.
    pager.rollback();
    throw;
  }
}

RowBatch::~RowBatch() {
  if (open_) rollback();
}

RowLocation RowBatch::place(std::span<const std::uint8_t> bytes) {
  Pager& pager = pager_;
  TableDef& def = table_.def;
  // Pages examined that cannot take the row leave the free-space map, as Jet does.
  while (const std::optional<std::uint32_t> p = room_->current()) {
    // The page is staged only once it is known to take the row; a page without room changes
    // nothing but the map.
    if (dataPageHasRoom(pager, def, *p, bytes.size())) return placeRowOn(pager.stage(*p), *p, bytes);
    setPageInMap(pager, def.freeSpacePages, *p, false);
    room_->drop();
  }
  const std::uint32_t page = allocator_.allocate(def.ownedPages);
  initDataPage(pager.stage(page), def.page);
  RowLocation where = placeRowOn(pager.stage(page), page, bytes);
  // The new page goes into both the map and the cursor, so the next row tries it before another
  // page is allocated. If it is too full by then, the loop above takes it out again.
  setPageInMap(pager, def.freeSpacePages, page, true);
  room_->add(page);
  return where;
}

RowLocation RowBatch::insert(const NewRow& values) {
  if (broken_ || !open_) throwError(ErrorKind::Unsupported, "An earlier row of this transaction failed; nothing more is written.");
  Pager& pager = pager_;
  TableDef& def = table_.def;
  std::optional<std::uint32_t> autonumber;
  // The last argument is true until a row of this batch has been given an autonumber; from then on
  // the counter in def is current.
  const Row row = completeRow(pager, table_, values, now_, autonumber, !scannedAutonumber_);
  // Sized and checked with stand-in descriptors; the long values are written
  // only once every check has passed.
  const bool longValues = needsLongValuePages(def, row);
  auto standIn = [](const Column&, std::span<const std::uint8_t>) {
    return std::vector<std::uint8_t>(kLongValueDescriptorSize, 0);
  };
  std::vector<std::uint8_t> bytes = longValues ? encodeRow(def, row, standIn) : encodeRow(def, row);
  indexes_->check(row);

  broken_ = true;  // from here a failure leaves staged changes behind
  if (longValues) {
    bytes = encodeRow(def, row, [&](const Column& c, std::span<const std::uint8_t> data) {
      return longValues_->store(c, data);
    });
  }
  RowLocation where = place(bytes);
  // The row is placed first because its index entries need its location.
  indexes_->add(row, where, allocator_);
  def.rowCount += 1;
  if (autonumber) {
    def.lastAutonumber = *autonumber;
    scannedAutonumber_ = true;
  }
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    // A number given for the autonumber column moves the counter too.
    const Column& c = def.columns[i];
    // The counter is compared as a signed number and only moves up: at 7, a given 20 makes it 20,
    // while 3 or -5 leaves it at 7.
    if (c.autonumber() && c.type == kTypeLong && !row[i].null && row[i].integer > static_cast<std::int32_t>(def.lastAutonumber)) {
      def.lastAutonumber = static_cast<std::uint32_t>(row[i].integer);
    }
  }
  broken_ = false;
  ++rows_;
  return where;
}

void RowBatch::commit() {
  if (broken_ || !open_) throwError(ErrorKind::Unsupported, "A failed transaction cannot be committed; it is rolled back.");
  Pager& pager = pager_;
  TableDef& def = table_.def;
  try {
    // The counters must be in the buffer before stageTableDef compares it with the pages, or the
    // definition page would keep the old ones.
    putU32(&def.buffer[kTdefRowCount], def.rowCount);
    if (def.lastAutonumber != original_.lastAutonumber) putU32(&def.buffer[kTdefAutonumber], def.lastAutonumber);
    indexes_->stage();
    stageTableDef(pager, def);
    checkFileLengthAgreesWithMaps(pager, table_, tableDefs_);
    checkPagesRead(pager, table_);
    pager.commit();
    open_ = false;
  } catch (const JetError& error) {
    rollback();
    // A commit that is merely unconfirmed gets its own message, since the rows are in the file;
    // any other failure is passed on unchanged.
    if (!pager.commitUnconfirmed()) throw;
    throwError(ErrorKind::Io, std::string(rows_ == 1 ? "The row is" : "The rows are") +
                                  " in the database, but the change may not survive a power cut: " + error.what());
  } catch (...) {
    rollback();
    throw;
  }
}

void RowBatch::rollback() {
  if (!open_) return;
  // Cleared first, so that a second call, or the destructor after this one, does nothing. It also
  // makes insert and commit refuse before they could use the pointers reset below.
  open_ = false;
  pager_.rollback();
  indexes_.reset();
  longValues_.reset();
  table_.def = original_;
}

}  // namespace lorvanta::jet

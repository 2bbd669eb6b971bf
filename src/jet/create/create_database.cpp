/*
 * Builds a whole database in memory in two stages. First the page image is laid out: definition
 * and map pages are reserved for each table, then index roots, maps and definitions are written,
 * since these refer to each other by page number. Then the image becomes an in-memory file and a
 * Pager inserts the catalog rows and the user rows through the normal insert path. Page encoding
 * comes last, over the finished bytes.
 */
#include "jet/create/create_database.h"

#include <algorithm>

#include "jet/base/error.h"
#include "jet/create/create_catalog.h"
#include "jet/create/create_header.h"
#include "jet/create/create_property_blob.h"
#include "jet/create/create_table_definition.h"
#include "jet/create/create_table_layout.h"
#include "jet/create/create_usage_map.h"
#include "jet/operation/row_insert.h"
#include "jet/page/page_encoding.h"
#include "jet/page/random_access_file.h"
#include "jet/structure/data_page_write.h"
#include "jet/structure/index_page_write.h"
#include "jet/structure/properties.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet::create {

namespace {

// Each map row costs its own bytes plus a two-byte slot in the page's row offset table.
constexpr std::size_t kMapRowsPerPage =
    (format::kPageSize - format::kDataRowOffsets) / (kMapRowSize + 2);

// A table on its way into the file: laid out, then its empty pages placed.
struct TableBuild {
  TableLayout layout;
  std::vector<std::uint32_t> tdefPages;
  TablePlacement at;
  std::vector<std::uint32_t> indexRoots;  // per real index
};

// Must count exactly what assignMaps hands out: the owned and free maps, one map per real index
// and two per long-value column. Three indexes and two memo columns give 2 + 3 + 4 = 9.
std::uint32_t mapRowsOf(const TableLayout& t) {
  return static_cast<std::uint32_t>(2 + t.realIndexes.size() + 2 * t.longValueColumns().size());
}

// Gives the table's maps consecutive rows of `page` from `row` on.
void assignMaps(TableBuild& t, std::uint32_t page, std::uint8_t& row) {
  // The counter belongs to the caller, so the system tables can share one page, each going on
  // where the one before stopped.
  auto next = [&] { return MapRef{row++, page}; };
  t.at.ownedMap = next();
  t.at.freeMap = next();
  t.at.indexes.resize(t.layout.realIndexes.size());
  for (auto& i : t.at.indexes) i.map = next();
  t.at.longValues.resize(t.layout.longValueColumns().size());
  for (auto& lv : t.at.longValues) {
    lv.owned = next();
    lv.free = next();
  }
}

// Only reserves the pages. The definition holds map and root locations, so it is written once
// those are known, but its first page number is needed earlier as the owner of the index pages.
void allocateDefinition(PageImage& image, TableBuild& t) {
  std::uint32_t n = tableDefinitionPages(t.layout);
  for (std::uint32_t i = 0; i < n; ++i) t.tdefPages.push_back(image.append());
  t.at.tdefPage = t.tdefPages.front();
}

// Each index starts as one empty leaf, its root for good.
void placeIndexRoots(PageImage& image, TableBuild& t) {
  // Needs allocateDefinition for the owner page and assignMaps for the size of at.indexes.
  for (std::size_t r = 0; r < t.layout.realIndexes.size(); ++r) {
    IndexPage leaf;
    leaf.number = image.append();
    leaf.type = format::kPageIndexLeaf;
    leaf.owner = t.at.tdefPage;
    writeIndexPage(image[leaf.number], leaf);
    t.at.indexes[r].root = leaf.number;
    t.indexRoots.push_back(leaf.number);
  }
}

// A user table's maps refer to bitmap pages from the start unless the file
// is made as Access makes it; the small system tables keep inline maps.
void writeMaps(PageImage& image, TableBuild& t, bool growing) {
  auto put = [&](MapRef where, std::vector<std::uint32_t> pages) {
    auto row = usageMapRow(image, pages, growing);
    PageData& page = image[where.page];
    // Rows must be put in the order assignMaps numbered them, because the definition will point at
    // those numbers; a mismatch ends the build.
    if (placeRow(page, row) != where.row) {
      throwError(ErrorKind::Unsupported, "A usage-map row did not land where its table expects it.");
    }
  };
  put(t.at.ownedMap, {});
  put(t.at.freeMap, {});
  // An index already owns its root leaf, so its map starts with that page, while the table's own
  // maps start empty.
  for (std::size_t r = 0; r < t.indexRoots.size(); ++r) put(t.at.indexes[r].map, {t.indexRoots[r]});
  for (const auto& lv : t.at.longValues) {
    put(lv.owned, {});
    put(lv.free, {});
  }
}

// Every row of the source through the engine's insert, in one transaction.
// A Null stays Null, as the description gives it; only the autonumber is
// filled in.
void insertAll(Pager& pager, Table& table, const RowSource& source, double now) {
  if (!source) return;
  RowBatch batch(pager, table, now);
  Row row;
  std::size_t n = 0;
  while (source(row)) {
    ++n;
    NewRow values = startRow(table);
    // Values beyond the table's columns are ignored, and columns a short row does not reach keep
    // what startRow gave them.
    for (std::size_t i = 0; i < row.size() && i < values.assigned.size(); ++i) {
      if (!row[i].null || !table.def.columns[i].autonumber()) values.assigned[i] = row[i];
    }
    try {
      batch.insert(values);
    } catch (const JetError& e) {
      // Rows are counted from 1 in the message, and the error kind is kept for callers that act on
      // it.
      throw JetError(e.kind(), "Row " + std::to_string(n) + " of " + asciiName(table.entry.name) + ": " + e.what());
    }
  }
  batch.commit();  // without a journal: the file is nobody's until it is whole
}

// The source refers to the vector without copying it, so the vector must outlive the source. The
// position is kept in the closure.
RowSource rowsOf(const std::vector<Row>& rows) {
  return [&rows, i = std::size_t{0}](Row& out) mutable {
    if (i == rows.size()) return false;
    out = rows[i++];
    return true;
  };
}

// The definition is read back from the written pages, while name and properties come from the
// layout and the blob, so no catalog lookup is needed and the catalog tables can be filled this
// way too.
Table tableAt(Pager& pager, const TableBuild& t, std::span<const std::uint8_t> properties) {
  Table table;
  table.entry.name = t.layout.name;
  table.def = readTableDef(pager, t.at.tdefPage);
  if (!properties.empty()) table.properties = parsePropertyBlob(properties, t.at.tdefPage);
  return table;
}

}  // namespace

std::vector<std::uint8_t> buildDatabase(const DatabaseDesign& design) {
  checkNewPassword(design.password);
  double created = design.creationDate.value_or(oleDateNow());
  PageImage image;
  image.append();  // page 1: the global map, written last

  std::vector<TableBuild> system;
  // Definitions are reserved in page order right after page 1. Each must fit in one page, or the
  // later tables would miss their fixed pages 3 to 5.
  for (TableLayout& layout : systemTableLayouts()) {
    system.push_back({});
    system.back().layout = std::move(layout);
    allocateDefinition(image, system.back());
  }
  std::uint32_t systemMaps = image.append();
  initDataPage(image[systemMaps], 0);
  std::uint8_t row = 0;
  for (auto& t : system) assignMaps(t, systemMaps, row);

  std::vector<TableBuild> user;
  for (const TableDesign& table : design.tables) {
    for (const auto& other : user) {
      // Names are compared with case folded, so "Orders" and "ORDERS" clash.
      if (sameName(other.layout.name, table.name)) {
        throwError(ErrorKind::Unsupported, "The table " + asciiName(table.name) + " is there twice.");
      }
    }
    for (const auto& s : system) {
      if (sameName(s.layout.name, table.name)) {
        throwError(ErrorKind::Unsupported, "The name " + asciiName(table.name) + " belongs to a system table.");
      }
    }
    user.push_back({});
    TableBuild& t = user.back();
    t.layout = layoutTable(table.name, table.columns, table.indexes);
    t.layout.validationRule = table.validationRule;
    t.layout.validationText = table.validationText;
    if (mapRowsOf(t.layout) > kMapRowsPerPage) {
      throwError(ErrorKind::Unsupported,
                 "The table " + asciiName(table.name) + " has more indexes and memo columns than one usage-map page holds.");
    }
    allocateDefinition(image, t);
    std::uint32_t maps = image.append();
    initDataPage(image[maps], 0);
    std::uint8_t first = 0;
    assignMaps(t, maps, first);
  }

  for (auto* group : {&system, &user}) {
    for (auto& t : *group) {
      // The order matters: writeMaps records the root pages, and the definition stores both roots
      // and maps.
      placeIndexRoots(image, t);
      writeMaps(image, t, group == &user && !design.accessMaps);
      writeTableDefinition(image, t.tdefPages, tableDefinition(t.layout, t.at));
    }
  }
  // Comes after the last page the layout appends, so that the map can cover them all; later pages
  // are added through the pager.
  writeGlobalMap(image, !design.accessMaps);
  image[0] = newHeaderPage(created, design.password, design.databaseKey);

  // The rows go in as any insert puts them: the catalog first, then each table.
  auto file = std::make_unique<InMemoryFile>(image.bytes());
  // The pager takes ownership of the file, so this reference is good only while the pager lives.
  const InMemoryFile& written = *file;
  Pager pager(std::move(file));
  std::vector<UserTableEntry> entries;
  for (const auto& t : user) entries.push_back({t.layout.name, t.at.tdefPage, columnPropertyBlob(t.layout)});
  const std::vector<Row> objects = catalogRows(entries, created);
  const std::vector<Row> aces = accessControlRows(entries);
  Table objectsTable = tableAt(pager, system[0], {});
  insertAll(pager, objectsTable, rowsOf(objects), created);
  Table acesTable = tableAt(pager, system[1], {});
  insertAll(pager, acesTable, rowsOf(aces), created);
  for (std::size_t i = 0; i < user.size(); ++i) {
    Table table = tableAt(pager, user[i], entries[i].properties);
    insertAll(pager, table, design.tables[i].rows, created);
  }
  // Built plain, encoded whole at the end.
  std::vector<std::uint8_t> bytes = written.bytes();
  const PageEncoding encoding(design.databaseKey);
  // Starts at page 1, leaving the header as newHeaderPage made it. The page number goes into the
  // encoding, so every page is handled separately.
  for (std::size_t at = format::kPageSize; encoding.encoded() && at < bytes.size(); at += format::kPageSize) {
    encoding.apply(static_cast<std::uint32_t>(at / format::kPageSize), std::span(bytes).subspan(at, format::kPageSize));
  }
  return bytes;
}

}  // namespace lorvanta::jet::create

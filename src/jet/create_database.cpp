/*
 * Builds the whole file in memory, in an order set by what refers to what. Definition pages and
 * usage-map row numbers are reserved first, because data and index pages carry their table's
 * definition page number. Loading the rows then fills each TableBuild with row counts, index roots
 * and page lists. Only after that are the map rows, the table definitions, the global map and page
 * 0 written. User tables load before the system tables, whose rows describe them.
 */
#include "jet/create_database.h"

#include <algorithm>

#include "jet/create_catalog.h"
#include "jet/create_data_pages.h"
#include "jet/create_header.h"
#include "jet/create_index_tree.h"
#include "jet/create_property_blob.h"
#include "jet/create_row_encoder.h"
#include "jet/create_table_layout.h"
#include "jet/create_usage_map.h"
#include "jet/error.h"
#include "jet/index_key.h"
#include "jet/table_def.h"

namespace lorvanta::jet::create {

namespace {

// Each map row costs its own bytes plus a two-byte entry in the slot table.
constexpr std::size_t kMapRowsPerPage =
    (format::kPageSize - format::kDataRowOffsets) / (kMapRowSize + 2);

// A table on its way into the file.
struct TableBuild {
  TableLayout layout;
  std::vector<std::uint32_t> tdefPages;
  // What the table definition is written from. Page numbers and map positions are known early;
  // counts and index roots only after loadRows.
  TablePlacement at;
  // Filled while rows go in, then turned into map rows.
  std::vector<std::uint32_t> dataPages, dataPagesWithRoom;
  // Parallel to layout.realIndexes.
  std::vector<BuiltIndex> trees;
  // One inner list per long-value column, in the order of longValueColumns().
  std::vector<std::vector<std::uint32_t>> lvPages, lvPagesWithRoom;
};

// Two maps for the table itself, one per real index and two per long-value column: three indexes
// and one memo column need 2 + 3 + 2 = 7 rows. Must agree with what assignMaps hands out.
std::uint32_t mapRowsOf(const TableLayout& t) {
  return static_cast<std::uint32_t>(2 + t.realIndexes.size() + 2 * t.longValueColumns().size());
}

// Gives the table's maps consecutive rows of `page` from `row` on.
void assignMaps(TableBuild& t, std::uint32_t page, std::uint8_t& row) {
  // `row` belongs to the caller and keeps counting, so several tables can share one map page. The
  // order of the calls below must match the order of the puts in writeMaps.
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

// The page count depends on the layout alone, so the pages can be reserved before any row is
// known. The first one identifies the table everywhere else.
void allocateDefinition(PageImage& image, TableBuild& t) {
  std::uint32_t n = tableDefinitionPages(t.layout);
  for (std::uint32_t i = 0; i < n; ++i) t.tdefPages.push_back(image.append());
  t.at.tdefPage = t.tdefPages.front();
}

// Used in error messages only. When several logical indexes share a real one, the first gives the
// name.
std::string indexName(const TableLayout& t, std::size_t real) {
  for (const auto& l : t.logicalIndexes) {
    if (l.realIndex == real) return "index " + asciiName(l.name) + " of " + asciiName(t.name);
  }
  return "an index of " + asciiName(t.name);
}

// Encodes every row onto data pages and builds every index tree over them.
void loadRows(PageImage& image, TableBuild& t, const RowSource& source) {
  RowEncoder encoder(t.layout, image);
  RowPacker packer(image, t.at.tdefPage);
  std::vector<IndexEntries> entries(t.layout.realIndexes.size());
  // -1 means that no column numbers itself.
  int autonumber = -1;
  for (std::size_t i = 0; i < t.layout.columns.size(); ++i) {
    if (t.layout.columns[i].spec.autonumber) autonumber = static_cast<int>(i);
  }
  std::vector<Column> columns;
  for (const ColumnLayout& c : t.layout.columns) columns.push_back(readerColumn(c));
  // Highest number so far, never below 0. Given 5, null, 3, null, the rows get 5, 6, 3, 7: a
  // smaller explicit number does not set the counter back.
  std::int64_t lastNumber = 0;
  Row row;
  std::vector<std::uint8_t> key;
  while (source && source(row)) {
    if (autonumber >= 0) {
      Value& v = row.at(static_cast<std::size_t>(autonumber));
      if (v.null) {
        v = integerValue(lastNumber + 1);
        v.type = format::kTypeLong;
      }
      lastNumber = std::max(lastNumber, v.integer);
    }
    // encode puts long values on their own pages first; then the row itself is placed. Every index
    // entry for the row points at this location.
    RowLocation at = packer.add(encoder.encode(row));
    for (std::size_t r = 0; r < t.layout.realIndexes.size(); ++r) {
      const RealIndexLayout& index = t.layout.realIndexes[r];
      key.clear();
      bool allNull = true, anyNull = false;
      for (auto [number, ascending] : index.columns) {
        const Value& v = row[number];
        const Column& column = columns[number];
        // A null Boolean counts as No, in the key as in the stored row, so it is not null to an
        // index.
        bool isNull = v.null && column.type != format::kTypeBoolean;
        allNull = allNull && isNull;
        anyNull = anyNull || isNull;
        // Segments are joined in index column order, so comparing the bytes compares the first
        // column first.
        KeyBytes segment = encodeSegment(column, v, ascending);
        key.insert(key.end(), segment.begin(), segment.end());
      }
      if (anyNull && index.required()) {
        throwError(ErrorKind::Unsupported, "A row has no value for " + indexName(t.layout, r) +
                                               ", which requires one.");
      }
      // Only a wholly null key is left out. With two columns, (null, 7) still gets an entry and
      // (null, null) does not.
      if (allNull && index.ignoreNulls()) continue;
      entries[r].add(key, at, allNull);
    }
    ++t.at.rowCount;
  }
  t.at.lastAutonumber = static_cast<std::uint32_t>(lastNumber);
  for (std::size_t r = 0; r < entries.size(); ++r) {
    // Must come before distinctKeys and buildIndexTree, which both rely on the sorted order.
    entries[r].sort(t.layout.realIndexes[r].unique(), indexName(t.layout, r));
    t.at.indexes[r].entries = static_cast<std::uint32_t>(entries[r].size());
    t.at.indexes[r].distinctKeys = entries[r].distinctKeys();
    t.trees.push_back(buildIndexTree(image, t.at.tdefPage, entries[r]));
    t.at.indexes[r].root = t.trees.back().root;
    // Frees this index's keys before the next tree is built; with many rows they are large.
    entries[r] = {};
  }
  t.dataPages = packer.pages();
  t.dataPagesWithRoom = packer.pagesWithRoom();
  for (const LongValueStore& lv : encoder.longValues()) {
    t.lvPages.push_back(lv.pages().pages());
    t.lvPagesWithRoom.push_back(lv.pages().pagesWithRoom());
  }
}

// The source holds a reference to `rows` and its own position, so the vector must outlive it, and
// each source runs through the rows once.
RowSource rowsOf(const std::vector<Row>& rows) {
  return [&rows, i = std::size_t{0}](Row& out) mutable {
    if (i == rows.size()) return false;
    out = rows[i++];
    return true;
  };
}

void writeMaps(PageImage& image, TableBuild& t) {
  auto put = [&](MapRef where, const std::vector<std::uint32_t>& pages) {
    auto row = usageMapRow(image, pages);
    PageData& page = image[where.page];
    // placeRow chooses the slot itself. If it differs from the reserved one, the table definition
    // would point at another map, so the build stops.
    if (placeRow(page, row) != where.row) {
      throwError(ErrorKind::Unsupported, "A usage-map row did not land where its table expects it.");
    }
  };
  put(t.at.ownedMap, t.dataPages);
  put(t.at.freeMap, t.dataPagesWithRoom);
  for (std::size_t r = 0; r < t.trees.size(); ++r) put(t.at.indexes[r].map, t.trees[r].pages);
  for (std::size_t k = 0; k < t.lvPages.size(); ++k) {
    put(t.at.longValues[k].owned, t.lvPages[k]);
    put(t.at.longValues[k].free, t.lvPagesWithRoom[k]);
  }
}

}  // namespace

std::vector<std::uint8_t> buildDatabase(const DatabaseSpec& spec) {
  checkNewPassword(spec.password);
  // Taken once, so the catalog rows and the header page carry the same time.
  double created = spec.creationDate.value_or(oleDateNow());
  PageImage image;
  image.append();  // page 1: the global map, written last

  std::vector<TableBuild> system;
  for (TableLayout& layout : systemTableLayouts()) {
    system.push_back({});
    system.back().layout = std::move(layout);
    allocateDefinition(image, system.back());
  }
  // All system tables share this map page, with `row` running on from one table to the next. Each
  // user table gets a map page of its own.
  std::uint32_t systemMaps = image.append();
  initDataPage(image[systemMaps], 0);
  std::uint8_t row = 0;
  for (auto& t : system) assignMaps(t, systemMaps, row);

  std::vector<TableBuild> user;
  for (const TableSpec& table : spec.tables) {
    for (const auto& other : user) {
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
    // Checked before assignMaps, whose row counter is a single byte and has no check of its own.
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

  // user[i] was made from spec.tables[i], so the two lists run in step.
  for (std::size_t i = 0; i < user.size(); ++i) loadRows(image, user[i], spec.tables[i].rows);

  std::vector<UserTableEntry> entries;
  for (const auto& t : user) {
    entries.push_back({t.layout.name, t.at.tdefPage, columnPropertyBlob(t.layout)});
  }
  std::vector<Row> objects = catalogRows(entries, created);
  std::vector<Row> aces = accessControlRows(entries);
  std::vector<Row> none;
  // The positions rely on the order of systemTableLayouts(): the first table takes the catalog
  // rows and the second the access control rows. The other two are loaded without rows so that
  // each of their indexes still gets its empty root leaf.
  loadRows(image, system[0], rowsOf(objects));
  loadRows(image, system[1], rowsOf(aces));
  loadRows(image, system[2], rowsOf(none));
  loadRows(image, system[3], rowsOf(none));

  for (auto* group : {&system, &user}) {
    for (auto& t : *group) {
      writeMaps(image, t);
      writeTableDefinition(image, t.tdefPages, tableDefinition(t.layout, t.at));
    }
  }
  writeGlobalMap(image);
  image[0] = newHeaderPage(created, spec.password);
  return image.bytes();
}

}  // namespace lorvanta::jet::create

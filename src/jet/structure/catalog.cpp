/*
 * Reads the object list out of the system catalog and answers table lookups from memory.
 * readCatalog resolves the columns it needs by name and type, turns each scanned row into an
 * entry, and notes the id of the "Tables" container on the way. tables() and findTable() filter
 * the entries by that id, so they need a Catalog that readCatalog filled. readPropertyBlob goes
 * back to the pager, using the row location kept in the entry.
 */
#include "jet/structure/catalog.h"

#include <string>

#include "jet/base/error.h"

namespace lorvanta::jet {

using namespace format;

bool CatalogEntry::isSystem() const { return (flags & kObjectSystemFlags) != 0; }
// The id is cast to unsigned before masking, so a negative id yields its low bits as a page number
// just as a positive one does.
std::uint32_t CatalogEntry::tableDefPage() const {
  return static_cast<std::uint32_t>(id) & kObjectIdPageMask;
}

std::vector<CatalogEntry> Catalog::tables(bool includeSystem) const {
  std::vector<CatalogEntry> out;
  for (const auto& e : entries) {
    if (e.type == kObjectTypeTable && e.parentId == tablesContainer &&
        (includeSystem || !e.isSystem())) {
      out.push_back(e);
    }
  }
  return out;
}

// The pointer leads into `entries` and dies when that vector changes. If two tables match, the
// first in scan order wins.
const CatalogEntry* Catalog::findTable(std::u16string_view name) const {
  for (const auto& e : entries) {
    if (e.type == kObjectTypeTable && e.parentId == tablesContainer && sameName(e.name, name)) {
      return &e;
    }
  }
  return nullptr;
}

namespace {

const Column& requireColumn(const TableDef& t, std::u16string_view name, std::uint8_t type) {
  const Column* c = t.findColumn(name);
  if (!c || c->type != type) {
    throwCorrupt("the system catalog lacks its column " + std::string(name.begin(), name.end()),
                 t.page, 0);
  }
  return *c;
}

}  // namespace

Catalog readCatalog(Pager& pager) {
  Catalog catalog;
  catalog.objects = readTableDef(pager, kCatalogPage);
  const TableDef& t = catalog.objects;
  const Column& id = requireColumn(t, u"Id", kTypeLong);
  const Column& parent = requireColumn(t, u"ParentId", kTypeLong);
  const Column& name = requireColumn(t, u"Name", kTypeText);
  const Column& type = requireColumn(t, u"Type", kTypeInteger);
  const Column& flags = requireColumn(t, u"Flags", kTypeLong);
  // A separate flag, because an id of 0 would look the same as the unset default of
  // tablesContainer. It also makes the first matching container win.
  bool foundTables = false;
  scanRows(pager, t, [&](const RowBytes& row) {
    CatalogEntry e;
    e.location = row.location;
    Value v = decodeColumn(pager, t, row, id, LongValues::Skip);
    e.id = static_cast<std::int32_t>(v.integer);
    e.parentId = static_cast<std::int32_t>(decodeColumn(pager, t, row, parent).integer);
    e.name = decodeColumn(pager, t, row, name).text;
    e.type = static_cast<std::int16_t>(decodeColumn(pager, t, row, type).integer);
    e.flags = static_cast<std::uint32_t>(decodeColumn(pager, t, row, flags).integer);
    if (!foundTables && e.type == kObjectTypeContainer && e.parentId == kObjectRootParent &&
        e.name == u"Tables") {
      catalog.tablesContainer = e.id;
      foundTables = true;
    }
    catalog.entries.push_back(std::move(e));
    return true;
  });
  if (!foundTables) {
    throwCorrupt("the system catalog has no 'Tables' container", kCatalogPage, 0);
  }
  return catalog;
}

// The result is empty in three cases a caller cannot tell apart: the catalog has no LvProp column,
// rowAt finds no row at the location, or the value is Null.
std::vector<std::uint8_t> readPropertyBlob(Pager& pager, const Catalog& catalog,
                                           const CatalogEntry& entry) {
  const Column* lvProp = catalog.objects.findColumn(u"LvProp");
  if (!lvProp) return {};
  auto row = rowAt(pager, catalog.objects, entry.location);
  if (!row) return {};
  Value v = decodeColumn(pager, catalog.objects, *row, *lvProp);
  return v.null ? std::vector<std::uint8_t>{} : v.bytes;
}

}  // namespace lorvanta::jet

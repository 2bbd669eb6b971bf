/*
 * Opens a database in a fixed order (header, key, password, catalog) and then builds each
 * requested table from the catalog entry, the definition page and the property blob.
 */
#include "jet/operation/database.h"

#include "common/utf16.h"
#include "jet/base/error.h"

namespace lorvanta::jet {

std::unique_ptr<Database> Database::open(std::unique_ptr<Pager> pager, const std::u16string& password) {
  pager->requireWholePages();
  std::unique_ptr<Database> db(new Database(std::move(pager)));
  PageRef page0 = db->pager_->page(0);
  db->header_ = readHeader(*page0);
  // The key comes from page 0 itself, so it is set between reading that page and readCatalog, the
  // first call here to use the pager after it.
  db->pager_->useDatabaseKey(db->header_.databaseKey);
  checkPassword(*page0, password);
  db->catalog_ = readCatalog(*db->pager_);
  return db;
}

std::string Database::writeRefusal() const {
  if (!header_.generalLegacySortOrder()) {
    return "The database uses a sort order other than General (legacy); it can be read but not changed.";
  }
  return pager_->writeRefusal();
}

Table Database::table(std::u16string_view name) {
  const CatalogEntry* entry = catalog_.findTable(name);
  if (!entry) {
    throwError(ErrorKind::NotFound, "The table '" + toUtf8(name) + "' does not exist in the database.");
  }
  Table t;
  t.entry = *entry;
  t.def = readTableDef(*pager_, entry->tableDefPage());
  t.properties = parsePropertyBlob(readPropertyBlob(*pager_, catalog_, *entry), entry->location.page);
  return t;
}

}  // namespace lorvanta::jet

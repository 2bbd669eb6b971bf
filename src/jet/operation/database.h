// An open Jet 4 database: the entry point of the engine.
//
//   auto db = Database::open(Pager::open(path, OpenMode::Read), password);
//   Table t = db->table(u"tblTabel");
//   QueryResult r = runQuery(*db, parseQuery(u"SELECT * FROM tblTabel WHERE ..."));
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "jet/operation/table.h"
#include "jet/page/pager.h"
#include "jet/structure/catalog.h"
#include "jet/structure/header.h"
#include "jet/structure/properties.h"

namespace lorvanta::jet {

class Database {
 public:
  // Checks the header and the password, then reads the catalog. Throws JetError.
  static std::unique_ptr<Database> open(std::unique_ptr<Pager> pager, const std::u16string& password);

  const DatabaseHeader& header() const { return header_; }
  Pager& pager() { return *pager_; }
  const Catalog& catalog() const { return catalog_; }

  // Empty when the engine may write this file; otherwise why not (the insert
  // checks it): a sort order it cannot keep, or what the pager refuses.
  std::string writeRefusal() const;

  // The table named so (case-insensitive), its definition and column properties.
  // Throws JetError(NotFound) when there is none.
  Table table(std::u16string_view name);

 private:
  explicit Database(std::unique_ptr<Pager> pager) : pager_(std::move(pager)) {}

  std::unique_ptr<Pager> pager_;
  DatabaseHeader header_;
  Catalog catalog_;
};

}  // namespace lorvanta::jet

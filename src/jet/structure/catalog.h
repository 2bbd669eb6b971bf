// The system catalog MSysObjects: one row per object; tables found by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/structure/row.h"

namespace lorvanta::jet {

struct CatalogEntry {
  std::u16string name;
  std::int32_t id = 0;
  std::int32_t parentId = 0;
  std::int16_t type = 0;
  std::uint32_t flags = 0;
  RowLocation location;  // the catalog row

  bool isSystem() const;
  std::uint32_t tableDefPage() const;
};

struct Catalog {
  TableDef objects;                 // MSysObjects itself
  std::int32_t tablesContainer = 0; // Id of the "Tables" container
  std::vector<CatalogEntry> entries;

  // Local tables (type 1 under "Tables"); system tables only when asked.
  std::vector<CatalogEntry> tables(bool includeSystem = false) const;
  // The local table named so, case-insensitively; null when there is none.
  const CatalogEntry* findTable(std::u16string_view name) const;
};

Catalog readCatalog(Pager& pager);

// MSysObjects.LvProp of one catalog row (empty when it has none).
std::vector<std::uint8_t> readPropertyBlob(Pager& pager, const Catalog& catalog,
                                           const CatalogEntry& entry);

}  // namespace lorvanta::jet

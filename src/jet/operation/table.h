// A table as the operations use it: its catalog entry, its definition and its
// columns' properties (with the rules Jet checks on Update).
#pragma once

#include "jet/structure/catalog.h"
#include "jet/structure/properties.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

struct Table {
  CatalogEntry entry;
  TableDef def;
  PropertyBlob properties;
  ColumnRules rulesFor(const Column& column) const { return properties.rulesFor(column.name); }
};

}  // namespace lorvanta::jet

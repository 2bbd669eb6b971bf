// Makes a new Jet 4 database from scratch (no template): header, global usage
// map, the system catalog and the user tables, made empty, then every row
// (the catalog's too) put in through the engine's insert, one transaction per
// table, all in memory until the file is whole (create_database_file.h writes
// it to disk).
#pragma once

#include <cstdint>
#include <vector>

#include "jet/create/design.h"

namespace lorvanta::jet::create {

// The whole file as bytes. Throws JetError(Unsupported) naming the table,
// column or index a description or row breaks (size, Required, zero length,
// duplicate key...), before anything is written.
std::vector<std::uint8_t> buildDatabase(const DatabaseDesign& design);

}  // namespace lorvanta::jet::create

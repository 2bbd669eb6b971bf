// Makes a new Jet 4 database from scratch (no template): header, global usage
// map, the system catalog with its indexes, and the user tables with their
// rows and index trees built in one sorted pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "jet/create_spec.h"

namespace lorvanta::jet::create {

// The whole file as bytes. Throws JetError(Unsupported) naming the table,
// column or index a description or row breaks (size, Required, zero length,
// duplicate key...), before anything is written.
std::vector<std::uint8_t> buildDatabase(const DatabaseSpec& spec);

// Writes the file, which must not exist yet: built beside it, synced, then
// linked into place, so that it appears whole or not at all.
void createDatabase(const std::filesystem::path& path, const DatabaseSpec& spec);

}  // namespace lorvanta::jet::create

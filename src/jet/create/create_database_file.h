// A new database written to disk: never over an existing file, never half a
// file.
#pragma once

#include <filesystem>

#include "jet/create/design.h"

namespace lorvanta::jet::create {

// Writes the file, which must not exist yet: built beside it, synced, then
// linked into place, so that it appears whole or not at all.
void createDatabase(const std::filesystem::path& path, const DatabaseDesign& design);

}  // namespace lorvanta::jet::create

// Rows added to a table of an existing database through the engine's normal
// insert (defaults, checks, every index, one atomic commit per row). A new
// table's first rows are faster built with the database (create_database.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "jet/create_spec.h"

namespace lorvanta::jet::create {

// Rows give one Value per column in column order; a Null leaves the column to
// its default (the autonumber included). Returns the number of rows added;
// throws the insert's JetError at the first row it refuses (earlier rows stay).
std::size_t insertRows(const std::filesystem::path& path, const std::u16string& password,
                       const std::u16string& table, const RowSource& rows);

}  // namespace lorvanta::jet::create

// Rows added to a table of an existing database through the engine's normal
// insert (defaults, checks, every index), many rows to one atomic commit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "jet/create/design.h"

namespace lorvanta::jet::create {

// Rows give one Value per column in column order; a Null leaves the column to
// its default (the autonumber included). Commits every `rowsPerCommit` rows
// (0: all in one). Returns the number of rows added; throws the insert's
// JetError at the first row it refuses (earlier rows stay).
inline constexpr std::size_t kRowsPerCommit = 10000;
std::size_t insertRows(const std::filesystem::path& path, const std::u16string& password,
                       const std::u16string& table, const RowSource& rows,
                       std::size_t rowsPerCommit = kRowsPerCommit);

}  // namespace lorvanta::jet::create

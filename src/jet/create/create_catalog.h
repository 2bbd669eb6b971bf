// The Jet part of a new file's catalog: the four system tables (MSysObjects,
// MSysACEs, MSysQueries, MSysRelationships) and the rows that describe them,
// the containers, MSysDb and each user table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/create/create_table_layout.h"

namespace lorvanta::jet::create {

inline constexpr std::uint32_t kMSysObjectsPage = 2;
inline constexpr std::uint32_t kMSysACEsPage = 3;
inline constexpr std::uint32_t kMSysQueriesPage = 4;
inline constexpr std::uint32_t kMSysRelationshipsPage = 5;

// Layouts of the system tables in the order of their TDEF pages 2..5.
std::vector<TableLayout> systemTableLayouts();

struct UserTableEntry {
  std::u16string name;
  std::uint32_t tdefPage = 0;
  std::vector<std::uint8_t> properties;  // LvProp blob, may be empty
};

// Rows of MSysObjects and MSysACEs, in the column order of their layouts.
std::vector<Row> catalogRows(const std::vector<UserTableEntry>& userTables, double created);
std::vector<Row> accessControlRows(const std::vector<UserTableEntry>& userTables);

}  // namespace lorvanta::jet::create

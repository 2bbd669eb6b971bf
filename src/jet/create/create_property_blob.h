// The property blob of a catalog row (MSysObjects.LvProp): "MR2\0", a chunk of
// property names, then one chunk for the object and one per column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/create/create_table_layout.h"
#include "jet/structure/properties.h"

namespace lorvanta::jet::create {

struct PropertyGroup {
  std::u16string column;  // empty: the object itself
  std::vector<Property> properties;
};

std::vector<std::uint8_t> propertyBlob(const std::vector<PropertyGroup>& groups);

// Required, AllowZeroLength (text and memo) and DefaultValue of every column;
// empty when no column has any.
std::vector<std::uint8_t> columnPropertyBlob(const TableLayout& layout);

}  // namespace lorvanta::jet::create

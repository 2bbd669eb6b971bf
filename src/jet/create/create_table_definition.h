// The TDEF of a new table (layout in format.h): header, index statistics,
// column descriptors and names, real and logical indexes, long-value maps.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/create/create_page_image.h"
#include "jet/create/create_table_layout.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet::create {

// What the TDEF records besides the layout: maps, roots, counts.
struct TablePlacement {
  std::uint32_t tdefPage = 0;
  MapRef ownedMap, freeMap;
  struct Index {
    MapRef map;
    std::uint32_t root = 0;
    std::uint32_t entries = 0, distinctKeys = 0;
  };
  std::vector<Index> indexes;  // per real index
  struct LongValueMaps {
    MapRef owned, free;
  };
  std::vector<LongValueMaps> longValues;  // per long-value column, in column order
  std::uint32_t rowCount = 0;
  std::uint32_t lastAutonumber = 0;
};

// The whole definition as one buffer (split over pages by writeTableDefinition).
std::vector<std::uint8_t> tableDefinition(const TableLayout& layout, const TablePlacement& at);

// Pages the definition of this layout takes (its length does not depend on placement).
std::uint32_t tableDefinitionPages(const TableLayout& layout);

// Writes the buffer to `pages` (the first is the table's page, the rest continuations).
void writeTableDefinition(PageImage& image, const std::vector<std::uint32_t>& pages,
                          const std::vector<std::uint8_t>& definition);

}  // namespace lorvanta::jet::create

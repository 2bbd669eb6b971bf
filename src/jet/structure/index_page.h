// Index pages (B-tree nodes and leaves) and walking the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "jet/structure/data_page.h"
#include "jet/structure/index_key.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

struct IndexPage {
  std::uint32_t number = 0;
  std::uint8_t type = 0;  // format::kPageIndexNode or kPageIndexLeaf
  std::uint16_t freeSpace = 0;
  std::uint32_t owner = 0;
  std::uint32_t prev = 0, next = 0, tail = 0;
  std::uint16_t prefixLength = 0;
  std::vector<KeyBytes> entries;  // whole entries, shared prefix restored
  std::vector<std::uint16_t> ends;  // entry ends in the entry area, as stored

  bool leaf() const { return type == format::kPageIndexLeaf; }
};

// Leaf entry: key + 3-byte page + 1-byte row. Node entry: that + 4-byte child.
struct LeafEntry {
  std::span<const std::uint8_t> key;
  RowLocation row;
};
LeafEntry splitLeafEntry(const KeyBytes& entry);
std::uint32_t nodeChild(const KeyBytes& entry);
std::span<const std::uint8_t> nodeBound(const KeyBytes& entry);  // entry without the child

// Reads and checks one index page of the table whose TDEF is `owner`.
IndexPage readIndexPage(Pager& pager, std::uint32_t page, std::uint32_t owner);
// The same for bytes at hand (page is their page number).
IndexPage parseIndexPage(const PageData& data, std::uint32_t page, std::uint32_t owner);

// Visits leaf entries in order from the first one >= `from` (compared as
// unsigned bytes; an empty `from` starts at the beginning), following the
// leaf chain. Descent depth and the chain are bounded. visit returns false to stop.
void forEachIndexEntry(Pager& pager, const TableDef& table, const RealIndex& index,
                       std::span<const std::uint8_t> from,
                       const std::function<bool(const LeafEntry&)>& visit);

bool keyLess(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace lorvanta::jet

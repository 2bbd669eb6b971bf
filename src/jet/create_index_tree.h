// Builds a whole index B-tree at once from its entries: full leaves chained in
// key order, node levels above them, each node's last child on its tail.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "jet/create_page_image.h"
#include "jet/data_page.h"

namespace lorvanta::jet::create {

// Entries of one index, keys kept in one buffer (a million rows stay compact).
class IndexEntries {
 public:
  void add(const std::vector<std::uint8_t>& key, RowLocation row, bool allNull);
  // Sorts by key, then row. Throws JetError(Unsupported) naming `what` when a
  // unique index holds a key twice (all-Null keys excepted, as Jet allows).
  void sort(bool unique, const std::string& what);
  std::size_t size() const { return entries_.size(); }
  std::uint32_t distinctKeys() const;  // after sort

  std::span<const std::uint8_t> key(std::size_t i) const {
    return {keys_.data() + entries_[i].offset, entries_[i].length};
  }
  RowLocation row(std::size_t i) const {
    return {entries_[i].pointer >> 8, static_cast<std::uint8_t>(entries_[i].pointer)};
  }

 private:
  struct Entry {
    std::uint64_t offset;
    std::uint16_t length;
    bool allNull;
    std::uint32_t pointer;  // page << 8 | row
  };
  bool less(const Entry& a, const Entry& b) const;
  bool sameKey(const Entry& a, const Entry& b) const;
  std::vector<std::uint8_t> keys_;
  std::vector<Entry> entries_;
};

struct BuiltIndex {
  std::uint32_t root = 0;
  std::vector<std::uint32_t> pages;  // ascending
};

// Writes the tree's pages (owned by the table at `tdefPage`); an empty index
// is one empty leaf.
BuiltIndex buildIndexTree(PageImage& image, std::uint32_t tdefPage, const IndexEntries& entries);

}  // namespace lorvanta::jet::create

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

struct IndexPageHeader {
  std::uint32_t number = 0;
  std::uint8_t type = 0;  // format::kPageIndexNode or kPageIndexLeaf
  std::uint16_t freeSpace = 0;
  std::uint32_t owner = 0;
  std::uint32_t prev = 0, next = 0, tail = 0;
  std::uint16_t prefixLength = 0;

  bool leaf() const { return type == format::kPageIndexLeaf; }
};

// A page with its entries copied out, as the tree edit changes and writes it.
struct IndexPage : IndexPageHeader {
  std::vector<KeyBytes> entries;  // whole entries, shared prefix restored
  std::vector<std::uint16_t> ends;  // entry ends in the entry area, as stored
};

// One index page read where it lies: the header and where each entry ends,
// all checked when the view is made. An entry is put together (shared prefix
// restored) only when asked for, in a buffer the caller keeps, so reading a
// page allocates nothing per entry.
class IndexPageView {
 public:
  // Reads and checks the page of the table whose TDEF is `owner`; `data`
  // must outlive the view unless it is held by the PageRef.
  IndexPageView(const PageData& data, std::uint32_t page, std::uint32_t owner);
  IndexPageView(PageRef data, std::uint32_t page, std::uint32_t owner);

  const IndexPageHeader& header() const { return header_; }
  bool leaf() const { return header_.leaf(); }
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  const std::vector<std::uint16_t>& ends() const { return ends_; }

  // Entry i whole; the span lies in `buffer` and lasts until it is used again.
  std::span<const std::uint8_t> entry(std::size_t i, KeyBytes& buffer) const;

  // The first entry for which before(entry) is false (see below).
  template <class Before>
  std::size_t firstNotBefore(Before before, KeyBytes& buffer) const;

  const PageData& bytes() const { return *data_; }
  IndexPage copy() const;  // the entries copied out, for a page to change

 private:
  void read(const PageData& data, std::uint32_t owner);

  PageRef keepAlive_;
  const PageData* data_ = nullptr;
  IndexPageHeader header_;
  std::vector<std::uint16_t> ends_;
};

// The first of `count` entries in order for which before(entryAt(i)) is
// false, by halving. On entries out of order it is still one of them (or count).
template <class EntryAt, class Before>
std::size_t firstNotBefore(std::size_t count, EntryAt entryAt, Before before) {
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (before(entryAt(mid))) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

template <class Before>
std::size_t IndexPageView::firstNotBefore(Before before, KeyBytes& buffer) const {
  return jet::firstNotBefore(size(), [&](std::size_t i) { return entry(i, buffer); }, before);
}

// Leaf entry: key + 3-byte page + 1-byte row. Node entry: that + 4-byte child.
struct LeafEntry {
  std::span<const std::uint8_t> key;
  RowLocation row;
};
LeafEntry splitLeafEntry(std::span<const std::uint8_t> entry);
std::uint32_t nodeChild(std::span<const std::uint8_t> entry);
std::span<const std::uint8_t> nodeBound(std::span<const std::uint8_t> entry);  // entry without the child

// Reads and checks one index page of the table whose TDEF is `owner`.
IndexPage readIndexPage(Pager& pager, std::uint32_t page, std::uint32_t owner);

// Visits leaf entries in order from the first one >= `from` (compared as
// unsigned bytes; an empty `from` starts at the beginning), following the
// leaf chain. Descent depth and the chain are bounded. visit returns false to
// stop; the entry's key lasts only for the call. `pageRead` is shown each
// page read, nodes on the way down and then each leaf, before its entries.
void forEachIndexEntry(Pager& pager, const TableDef& table, const RealIndex& index,
                       std::span<const std::uint8_t> from,
                       const std::function<bool(const LeafEntry&)>& visit,
                       const std::function<void(const IndexPageView&)>& pageRead = {});

bool keyLess(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace lorvanta::jet

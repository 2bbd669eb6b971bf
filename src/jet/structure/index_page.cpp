/*
 * Turns stored index pages into entries and walks the tree with them. A view checks the header and
 * the entry-end bitmap when it is made and keeps the end offsets; whole entries are rebuilt from
 * these on request, or all together for a page that is to be changed. A search goes down from the
 * root by comparing entry bounds until it reaches a leaf, then follows the next links, so nodes
 * serve only to find the starting point.
 */
#include "jet/structure/index_page.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <set>
#include <string>

#include "jet/base/bytes.h"

namespace lorvanta::jet {

using namespace format;

// A key that is the beginning of another sorts before it: 7F < 7F 01 < 80. So a search key without
// a row pointer comes before the entries that start with it.
bool keyLess(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// The row pointer is the last four bytes, the page number with its high byte first: 00 01 2C 05 is
// page 300, row 5. The entry must have at least four bytes, and out.key points into it, so it
// lasts no longer than the entry.
LeafEntry splitLeafEntry(std::span<const std::uint8_t> e) {
  std::size_t n = e.size() - 4;
  LeafEntry out;
  out.key = e.first(n);
  out.row.page = (static_cast<std::uint32_t>(e[n]) << 16) | (e[n + 1] << 8) | e[n + 2];
  out.row.row = e[n + 3];
  return out;
}

std::uint32_t nodeChild(std::span<const std::uint8_t> e) {
  std::size_t n = e.size() - 4;
  return (static_cast<std::uint32_t>(e[n]) << 24) | (e[n + 1] << 16) | (e[n + 2] << 8) | e[n + 3];
}

std::span<const std::uint8_t> nodeBound(std::span<const std::uint8_t> e) { return e.first(e.size() - 4); }

IndexPageView::IndexPageView(const PageData& data, std::uint32_t page, std::uint32_t owner) : data_(&data) {
  header_.number = page;
  read(data, owner);
}

// data_ is taken from keepAlive_, not from the moved-from argument; this works because keepAlive_
// is declared, and so initialised, first.
IndexPageView::IndexPageView(PageRef data, std::uint32_t page, std::uint32_t owner)
    : keepAlive_(std::move(data)), data_(keepAlive_.get()) {
  header_.number = page;
  read(*data_, owner);
}

void IndexPageView::read(const PageData& data, std::uint32_t owner) {
  const std::uint32_t page = header_.number;
  ByteView b(data, page, 0, "index page");
  IndexPageHeader& h = header_;
  h.type = b.u8(0);
  if ((h.type != kPageIndexNode && h.type != kPageIndexLeaf) || b.u8(1) != 0x01) {
    throwCorrupt("expected an index page, found page type " + std::to_string(h.type), page, 0);
  }
  h.freeSpace = b.u16(kIndexFreeSpace);
  h.owner = b.u32(kIndexOwner);
  if (h.owner != owner) {
    throwCorrupt("the index page belongs to table definition " + std::to_string(h.owner) +
                     ", not " + std::to_string(owner),
                 page, kIndexOwner);
  }
  h.prev = b.u32(kIndexPrev);
  h.next = b.u32(kIndexNext);
  h.tail = b.u32(kIndexTail);
  h.prefixLength = b.u16(kIndexPrefixLength);
  // A leaf entry ends in a four-byte row pointer, a node entry in that and a four-byte child. In a
  // shorter one the size() - 4 of the split functions could wrap round.
  const std::size_t minimum = h.leaf() ? 4 : 8;
  // One bit per byte of the entry area, set where an entry ends.
  const std::span<const std::uint8_t> bitmap =
      b.sub(kIndexBitmap, kIndexEntries - kIndexBitmap, "index entry bitmap").span();
  ends_.reserve(kIndexEntryArea / 16);
  std::uint16_t start = 0;
  // Each set bit gives the offset where one entry ends and the next starts. With bits 18 and 30
  // set and a shared prefix of 5, the first entry is bytes 0 to 17, stored whole, and the second
  // is bytes 18 to 29, 17 bytes long with the prefix. Clearing the lowest set bit each time yields
  // the ends in ascending order.
  auto take = [&](std::uint64_t bits, std::size_t firstBit) {
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t bit = firstBit + static_cast<std::size_t>(std::countr_zero(bits));
      if (bit > kIndexEntryArea) return;
      const auto end = static_cast<std::uint16_t>(bit);
      if (end <= start && !ends_.empty()) throwCorrupt("index entries overlap", page, kIndexBitmap + bit / 8);
      const std::size_t stored = b.sub(kIndexEntries + start, end - start, "index entry").size();
      if (ends_.empty() && h.prefixLength > stored) {
        throwCorrupt("the shared prefix (" + std::to_string(h.prefixLength) +
                         " bytes) is longer than the first entry",
                     page, kIndexPrefixLength);
      }
      const std::size_t size = stored + (ends_.empty() ? 0 : h.prefixLength);
      if (size < minimum) {
        throwCorrupt("an index entry of " + std::to_string(size) + " bytes is too short", page,
                     kIndexEntries + start);
      }
      ends_.push_back(end);
      start = end;
    }
  };
  // Most of the bitmap is zero: it is read eight bytes at a time.
  std::size_t byte = 0;
  for (; byte + 8 <= bitmap.size(); byte += 8) take(getU64(&bitmap[byte]), 8 * byte);
  for (; byte < bitmap.size(); ++byte) take(bitmap[byte], 8 * byte);
  if (ends_.empty() && h.prefixLength != 0) {
    throwCorrupt("an empty index page has a shared prefix", page, kIndexPrefixLength);
  }
}

// The prefix is copied from the start of the entry area, where the first entry lies whole. i must
// be below size().
std::span<const std::uint8_t> IndexPageView::entry(std::size_t i, KeyBytes& buffer) const {
  const std::uint8_t* area = data_->data() + kIndexEntries;
  const std::size_t start = i == 0 ? 0 : ends_[i - 1];
  const std::size_t prefix = i == 0 ? 0 : header_.prefixLength;
  buffer.resize(prefix + (ends_[i] - start));
  std::copy_n(area, prefix, buffer.begin());
  std::copy(area + start, area + ends_[i], buffer.begin() + static_cast<std::ptrdiff_t>(prefix));
  return buffer;
}

IndexPage IndexPageView::copy() const {
  IndexPage p;
  static_cast<IndexPageHeader&>(p) = header_;
  p.ends = ends_;
  p.entries.resize(size());
  for (std::size_t i = 0; i < size(); ++i) entry(i, p.entries[i]);
  return p;
}

IndexPage readIndexPage(Pager& pager, std::uint32_t page, std::uint32_t owner) {
  return IndexPageView(pager.page(page), page, owner).copy();
}

void forEachIndexEntry(Pager& pager, const TableDef& table, const RealIndex& index,
                       std::span<const std::uint8_t> from,
                       const std::function<bool(const LeafEntry&)>& visit,
                       const std::function<void(const IndexPageView&)>& pageRead) {
  std::uint32_t pageNumber = index.rootPage;
  std::set<std::uint32_t> visited;
  KeyBytes buffer;
  std::optional<IndexPageView> page;
  for (std::uint32_t depth = 0;; ++depth) {
    if (depth > kMaxIndexDepth || !visited.insert(pageNumber).second) {
      throwCorrupt("the index tree loops or is deeper than " + std::to_string(kMaxIndexDepth),
                   pageNumber, 0);
    }
    page.emplace(pager.page(pageNumber), pageNumber, table.page);
    if (pageRead) pageRead(*page);
    if (page->leaf()) break;
    // The first entry whose bound is >= from, else the tail.
    const std::size_t at =
        page->firstNotBefore([&](std::span<const std::uint8_t> e) { return keyLess(nodeBound(e), from); }, buffer);
    const std::uint32_t child = at < page->size() ? nodeChild(page->entry(at, buffer)) : page->header().tail;
    if (child == 0) throwCorrupt("an index node has no child to descend to", pageNumber, kIndexTail);
    pageNumber = child;
  }
  // First entry >= from, then on along the leaf chain.
  std::size_t i = page->firstNotBefore([&](std::span<const std::uint8_t> e) { return keyLess(e, from); }, buffer);
  for (;;) {
    for (; i < page->size(); ++i) {
      if (!visit(splitLeafEntry(page->entry(i, buffer)))) return;
    }
    const IndexPageHeader& h = page->header();
    if (h.next == 0) return;
    // visited still holds the pages of the descent, so a chain that comes back to the starting
    // leaf is caught too.
    if (!visited.insert(h.next).second || visited.size() > pager.pageCount()) {
      throwCorrupt("the index's leaf chain loops", h.number, kIndexNext);
    }
    // h refers into the view that emplace destroys, so the number is copied out first.
    const std::uint32_t next = h.next;
    page.emplace(pager.page(next), next, table.page);
    if (!page->leaf()) throwCorrupt("the leaf chain leads to a node page", next, 0);
    if (pageRead) pageRead(*page);
    i = 0;
  }
}

}  // namespace lorvanta::jet

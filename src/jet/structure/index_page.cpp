#include "jet/structure/index_page.h"

#include <algorithm>
#include <set>
#include <string>

#include "jet/base/bytes.h"

namespace lorvanta::jet {

using namespace format;

bool keyLess(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

LeafEntry splitLeafEntry(const KeyBytes& e) {
  std::size_t n = e.size() - 4;
  LeafEntry out;
  out.key = std::span(e).first(n);
  out.row.page = (static_cast<std::uint32_t>(e[n]) << 16) | (e[n + 1] << 8) | e[n + 2];
  out.row.row = e[n + 3];
  return out;
}

std::uint32_t nodeChild(const KeyBytes& e) {
  std::size_t n = e.size() - 4;
  return (static_cast<std::uint32_t>(e[n]) << 24) | (e[n + 1] << 16) | (e[n + 2] << 8) | e[n + 3];
}

std::span<const std::uint8_t> nodeBound(const KeyBytes& e) { return std::span(e).first(e.size() - 4); }

IndexPage readIndexPage(Pager& pager, std::uint32_t page, std::uint32_t owner) {
  return parseIndexPage(*pager.page(page), page, owner);
}

IndexPage parseIndexPage(const PageData& data, std::uint32_t page, std::uint32_t owner) {
  ByteView b(data, page, 0, "index page");
  IndexPage p;
  p.number = page;
  p.type = b.u8(0);
  if ((p.type != kPageIndexNode && p.type != kPageIndexLeaf) || b.u8(1) != 0x01) {
    throwCorrupt("expected an index page, found page type " + std::to_string(p.type), page, 0);
  }
  p.freeSpace = b.u16(kIndexFreeSpace);
  p.owner = b.u32(kIndexOwner);
  if (p.owner != owner) {
    throwCorrupt("the index page belongs to table definition " + std::to_string(p.owner) +
                     ", not " + std::to_string(owner),
                 page, kIndexOwner);
  }
  p.prev = b.u32(kIndexPrev);
  p.next = b.u32(kIndexNext);
  p.tail = b.u32(kIndexTail);
  p.prefixLength = b.u16(kIndexPrefixLength);
  std::size_t minimum = p.leaf() ? 4 : 8;
  // One bit per byte of the entry area, set where an entry ends; most bytes of
  // the bitmap are zero and are passed over whole.
  const std::span<const std::uint8_t> ends =
      b.sub(kIndexBitmap, kIndexEntries - kIndexBitmap, "index entry bitmap").span();
  std::uint16_t start = 0;
  for (std::uint32_t bit = 0; bit <= kIndexEntryArea; ++bit) {
    if (bit % 8 == 0 && ends[bit / 8] == 0) {
      bit += 7;
      continue;
    }
    if (!((ends[bit / 8] >> (bit % 8)) & 1)) continue;
    auto end = static_cast<std::uint16_t>(bit);
    if (end <= start && !p.entries.empty()) {
      throwCorrupt("index entries overlap", page, kIndexBitmap + bit / 8);
    }
    auto stored = b.sub(kIndexEntries + start, end - start, "index entry").span();
    KeyBytes entry;
    if (p.entries.empty()) {
      if (p.prefixLength > stored.size()) {
        throwCorrupt("the shared prefix (" + std::to_string(p.prefixLength) +
                         " bytes) is longer than the first entry",
                     page, kIndexPrefixLength);
      }
      entry.assign(stored.begin(), stored.end());
    } else {
      const KeyBytes& first = p.entries.front();
      entry.assign(first.begin(), first.begin() + p.prefixLength);
      entry.insert(entry.end(), stored.begin(), stored.end());
    }
    if (entry.size() < minimum) {
      throwCorrupt("an index entry of " + std::to_string(entry.size()) + " bytes is too short", page,
                   kIndexEntries + start);
    }
    p.entries.push_back(std::move(entry));
    p.ends.push_back(end);
    start = end;
  }
  if (p.entries.empty() && p.prefixLength != 0) {
    throwCorrupt("an empty index page has a shared prefix", page, kIndexPrefixLength);
  }
  return p;
}

void forEachIndexEntry(Pager& pager, const TableDef& table, const RealIndex& index,
                       std::span<const std::uint8_t> from,
                       const std::function<bool(const LeafEntry&)>& visit) {
  std::uint32_t pageNumber = index.rootPage;
  std::set<std::uint32_t> visited;
  IndexPage page;
  for (std::uint32_t depth = 0;; ++depth) {
    if (depth > kMaxIndexDepth || !visited.insert(pageNumber).second) {
      throwCorrupt("the index tree loops or is deeper than " + std::to_string(kMaxIndexDepth),
                   pageNumber, 0);
    }
    page = readIndexPage(pager, pageNumber, table.page);
    if (page.leaf()) break;
    std::uint32_t child = page.tail;
    for (const auto& e : page.entries) {
      if (!keyLess(nodeBound(e), from)) {
        child = nodeChild(e);
        break;
      }
    }
    if (child == 0) throwCorrupt("an index node has no child to descend to", pageNumber, kIndexTail);
    pageNumber = child;
  }
  // First entry >= from, then on along the leaf chain.
  std::size_t i = 0;
  while (i < page.entries.size() && keyLess(page.entries[i], from)) ++i;
  for (;;) {
    for (; i < page.entries.size(); ++i) {
      if (!visit(splitLeafEntry(page.entries[i]))) return;
    }
    if (page.next == 0) return;
    if (!visited.insert(page.next).second || visited.size() > pager.pageCount()) {
      throwCorrupt("the index's leaf chain loops", page.number, kIndexNext);
    }
    std::uint32_t next = page.next;
    page = readIndexPage(pager, next, table.page);
    if (!page.leaf()) throwCorrupt("the leaf chain leads to a node page", next, 0);
    i = 0;
  }
}

}  // namespace lorvanta::jet

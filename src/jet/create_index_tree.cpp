/*
 * Collects the entries of an index, sorts them and writes the B-tree from the leaves up.
 * IndexEntries must be sorted before buildIndexTree runs, since the tree takes the entries in the
 * order given. Leaves are filled one after another and chained as they are written. Each further
 * pass groups the pages of one level under new node pages, until a single page is left as the
 * root.
 */
#include "jet/create_index_tree.h"

#include <algorithm>
#include <cstring>

#include "jet/bytes.h"
#include "jet/error.h"

namespace lorvanta::jet::create {

namespace {

constexpr std::size_t kArea = format::kIndexEntryArea;  // 3616

// One index page being filled: entries are stored whole (no shared prefix).
struct PageBuilder {
  std::vector<std::uint8_t> area;
  // Offset just past each entry; writeIndexPage turns these into the page's bitmap.
  std::vector<std::size_t> ends;
  bool fits(std::size_t n) const { return area.size() + n <= kArea; }
  void add(std::span<const std::uint8_t> entry) {
    area.insert(area.end(), entry.begin(), entry.end());
    ends.push_back(area.size());
  }
};

void writeIndexPage(PageData& page, bool leaf, std::uint32_t tdefPage, const PageBuilder& b,
                    std::uint32_t tail) {
  page.fill(0);
  page[0] = leaf ? format::kPageIndexLeaf : format::kPageIndexNode;
  page[1] = 0x01;
  putU16(&page[format::kIndexFreeSpace], static_cast<std::uint16_t>(kArea - b.area.size()));
  putU32(&page[format::kIndexOwner], tdefPage);
  putU32(&page[format::kIndexTail], tail);
  page[26] = leaf ? 0x00 : 0x01;  // what Access writes on node pages
  for (std::size_t end : b.ends) {
    // One bit per entry end, counted from the start of the entry area. Ends at 13 and 26 set bit 5
    // of byte 1 and bit 2 of byte 3.
    page[format::kIndexBitmap + end / 8] |= static_cast<std::uint8_t>(1u << (end % 8));
  }
  std::copy(b.area.begin(), b.area.end(), page.begin() + format::kIndexEntries);
}

void link(PageImage& image, std::uint32_t prev, std::uint32_t next) {
  putU32(&image[prev][format::kIndexNext], next);
  putU32(&image[next][format::kIndexPrev], prev);
}

// A page of a level, with the entry (key + row pointer) of the last leaf entry below it.
struct Child {
  std::uint32_t page;
  std::vector<std::uint8_t> last;
};

std::vector<std::uint8_t> childEntry(const Child& c) {
  // The child's page number follows the key and row pointer, high byte first: page 0x123 adds 00
  // 00 01 23.
  std::vector<std::uint8_t> e = c.last;
  e.resize(e.size() + 4);
  e[e.size() - 4] = static_cast<std::uint8_t>(c.page >> 24);
  e[e.size() - 3] = static_cast<std::uint8_t>(c.page >> 16);
  e[e.size() - 2] = static_cast<std::uint8_t>(c.page >> 8);
  e[e.size() - 1] = static_cast<std::uint8_t>(c.page);
  return e;
}

// Splits a level's children into nodes: each takes entries while they fit and
// puts its next child on the tail; no node is left with a single child.
std::vector<std::pair<std::size_t, std::size_t>> groupChildren(const std::vector<Child>& level) {
  std::vector<std::pair<std::size_t, std::size_t>> groups;  // [first, last] with last = tail
  std::size_t i = 0;
  while (i < level.size()) {
    std::size_t used = 0, j = i;
    // The last child taken becomes the tail and needs no entry, so a node holds one more child
    // than it has entries. With 16-byte child entries, 226 fill the 3616 bytes and the node takes
    // 227 children.
    while (j + 1 < level.size() && used + level[j].last.size() + 4 <= kArea) {
      used += level[j].last.size() + 4;
      ++j;
    }
    groups.emplace_back(i, j);
    i = j + 1;
  }
  // Only the last group can be a lone child, since one entry fits in an empty node. In the 16-byte
  // case, 228 children first split as 0-226 and 227-227, then become 0-225 and 226-227.
  if (groups.size() > 1 && groups.back().first == groups.back().second) {
    // Give the lone child a sibling: the previous node's tail moves over.
    auto& prev = groups[groups.size() - 2];
    auto& lone = groups.back();
    lone.first = prev.second;
    prev.second -= 1;
  }
  return groups;
}

}  // namespace

void IndexEntries::add(const std::vector<std::uint8_t>& key, RowLocation row, bool allNull) {
  // The offset is the buffer's size before the key is appended below. Page 0x1234, row 5 packs
  // into 0x123405, so comparing pointers compares the page first, then the row.
  entries_.push_back({keys_.size(), static_cast<std::uint16_t>(key.size()), allNull,
                      (row.page << 8) | row.row});
  keys_.insert(keys_.end(), key.begin(), key.end());
}

bool IndexEntries::sameKey(const Entry& a, const Entry& b) const {
  return a.length == b.length && std::memcmp(&keys_[a.offset], &keys_[b.offset], a.length) == 0;
}

bool IndexEntries::less(const Entry& a, const Entry& b) const {
  std::size_t n = std::min(a.length, b.length);
  int c = n ? std::memcmp(&keys_[a.offset], &keys_[b.offset], n) : 0;
  if (c != 0) return c < 0;
  // A key that is the beginning of another sorts before it; equal keys fall back to the row
  // location, which makes the order definite.
  if (a.length != b.length) return a.length < b.length;
  return a.pointer < b.pointer;
}

void IndexEntries::sort(bool unique, const std::string& what) {
  std::sort(entries_.begin(), entries_.end(),
            [this](const Entry& a, const Entry& b) { return less(a, b); });
  if (!unique) return;
  // Sorting has put equal keys side by side, so comparing neighbours finds every repeat.
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    if (!entries_[i].allNull && sameKey(entries_[i - 1], entries_[i])) {
      throwError(ErrorKind::Unsupported,
                 "The rows hold a value twice in " + what + ", which allows each value once.");
    }
  }
}

std::uint32_t IndexEntries::distinctKeys() const {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Counts the first entry of each run of equal keys.
    if (i == 0 || !sameKey(entries_[i - 1], entries_[i])) ++n;
  }
  return n;
}

BuiltIndex buildIndexTree(PageImage& image, std::uint32_t tdefPage, const IndexEntries& entries) {
  BuiltIndex out;
  std::vector<Child> level;
  PageBuilder leaf;
  std::vector<std::uint8_t> entry, last;
  auto flushLeaf = [&] {
    std::uint32_t page = image.append();
    writeIndexPage(image[page], true, tdefPage, leaf, 0);
    if (!level.empty()) link(image, level.back().page, page);
    // `last` must still be the final entry of the leaf being flushed, so the loop below updates it
    // only after adding to the leaf.
    level.push_back({page, last});
    out.pages.push_back(page);
    leaf = {};
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto key = entries.key(i);
    RowLocation row = entries.row(i);
    entry.assign(key.begin(), key.end());
    // The row pointer goes high byte first, in line with the sort order: page 0x1234, row 5 is 00
    // 12 34 05.
    entry.push_back(static_cast<std::uint8_t>(row.page >> 16));
    entry.push_back(static_cast<std::uint8_t>(row.page >> 8));
    entry.push_back(static_cast<std::uint8_t>(row.page));
    entry.push_back(row.row);
    // Half a page at most, so any two entries fit in one leaf, and any child entry, four bytes
    // longer, fits in an empty node.
    if (entry.size() > kArea / 2) {
      throwError(ErrorKind::Unsupported, "An index key is too long for an index page.");
    }
    if (!leaf.fits(entry.size())) flushLeaf();
    leaf.add(entry);
    last = entry;
  }
  // Writes the last, partly filled leaf, or one empty leaf when there are no entries, so that a
  // root always exists.
  if (!leaf.ends.empty() || level.empty()) flushLeaf();

  while (level.size() > 1) {
    std::vector<Child> above;
    for (auto [first, tail] : groupChildren(level)) {
      PageBuilder node;
      for (std::size_t c = first; c < tail; ++c) node.add(childEntry(level[c]));
      std::uint32_t page = image.append();
      writeIndexPage(image[page], false, tdefPage, node, level[tail].page);
      out.pages.push_back(page);
      // The tail child holds the highest keys of the node, so its last entry also stands for the
      // node one level up.
      above.push_back({page, level[tail].last});
    }
    // Node pages are linked only to siblings under the same parent; the next
    // level's grouping is known only then, so link within groups of `above`.
    if (above.size() > 1) {
      // groupChildren depends only on the level it is given, so the next pass finds the same
      // groups and the links agree with the parents.
      for (auto [first, tail] : groupChildren(above)) {
        for (std::size_t c = first; c < tail; ++c) link(image, above[c].page, above[c + 1].page);
      }
    }
    level = std::move(above);
  }
  out.root = level.front().page;
  std::sort(out.pages.begin(), out.pages.end());
  return out;
}

}  // namespace lorvanta::jet::create

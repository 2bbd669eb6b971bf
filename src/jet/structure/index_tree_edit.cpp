/*
 * Inserts entries into an index B-tree in memory and hands the changed pages to the pager at the
 * end. Pages are checked when first read and copied before they are changed; from then on lookups
 * see the copy. An insert records its path from root to leaf. A page that overflows gives its
 * front entries to a new page, whose bound goes into the parent, and this may repeat up to the
 * root. stage() must follow the inserts, since edited index pages reach the pager only there.
 */
#include "jet/structure/index_tree_edit.h"

#include <algorithm>

#include "jet/base/error.h"
#include "jet/structure/index_page_write.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {

using namespace format;

namespace {

// High byte first, as nodeChild reads it: child 300 is appended as 00 00 01 2C. Added to a leaf
// entry, it makes a node entry.
void appendChild(KeyBytes& entry, std::uint32_t child) {
  for (int shift = 24; shift >= 0; shift -= 8) entry.push_back(static_cast<std::uint8_t>(child >> shift));
}

}  // namespace

IndexTreeEdit::IndexTreeEdit(Pager& pager, const TableDef& table, const RealIndex& index,
                             std::string where)
    : pager_(pager), table_(table), index_(index), where_(std::move(where)) {
  try {
    if (index.usageMap.empty()) refuse(index.rootPage, "the index has no page usage map");
    locateMapRow(pager, index.usageMap);
    if (!table.ownedPages.empty()) locateMapRow(pager, table.ownedPages);
  } catch (const JetError& e) {
    if (std::string_view(e.what()).starts_with(where_)) throw;
    throw JetError(e.kind(), where_ + ": " + e.what());
  }
}

void IndexTreeEdit::refuse(std::uint32_t page, const std::string& what) const {
  throwError(ErrorKind::Corrupt, where_ + ": " + what + " (index page " + std::to_string(page) +
                                     "); the index cannot be changed safely.");
}

// A page enters read_ only after check() has passed, so a view found there needs no second check.
// It shows the page without this edit's changes; now() is the call that sees those.
const IndexPageView& IndexTreeEdit::read(std::uint32_t number) {
  if (auto it = read_.find(number); it != read_.end()) return it->second;
  std::optional<IndexPageView> read;
  try {
    read.emplace(pager_.page(number), number, table_.page);
  } catch (const JetError& e) {
    throw JetError(e.kind(), where_ + ": " + e.what());
  }
  check(*read);
  return read_.emplace(number, std::move(*read)).first->second;
}

void IndexTreeEdit::check(const IndexPageView& page) {
  const IndexPageHeader& h = page.header();
  const std::uint32_t number = h.number;
  const PageData& raw = page.bytes();
  if (raw[8] | raw[9] | raw[10] | raw[11]) refuse(number, "bytes 8 to 11 are not zero");
  std::size_t used = page.empty() ? 0 : page.ends().back();
  if (h.freeSpace != kIndexEntryArea - used) refuse(number, "the free space field is wrong");
  if (h.leaf() ? h.tail != 0 : h.tail == 0) {
    refuse(number, h.leaf() ? "a leaf has a tail page" : "a node has no tail page");
  }
  // An entry pointing outside the table's data pages means the owned-pages map lost a page.
  std::vector<std::uint32_t> rowPages;  // a leaf's rows lie on a few pages
  KeyBytes previous, current;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const auto e = page.entry(i, current);
    if (i == 0 && h.prefixLength > entryKey(e, h.leaf()).size()) {
      refuse(number, "the shared prefix reaches into a row pointer");
    }
    // The order must be strict, so two equal entries are refused as well; the searches by halving
    // depend on it.
    if (i > 0 && !entryLess(previous, e, h.leaf())) refuse(number, "entries are out of order");
    if (h.leaf()) rowPages.push_back(splitLeafEntry(e).row.page);
    std::swap(previous, current);
  }
  if (!h.leaf() && page.empty()) refuse(number, "a node has a single child");
  std::sort(rowPages.begin(), rowPages.end());
  rowPages.erase(std::unique(rowPages.begin(), rowPages.end()), rowPages.end());
  if (!rowPages.empty()) {
    std::optional<std::uint32_t> outside =
        table_.ownedPages.empty() ? rowPages.front() : firstPageNotInMap(pager_, table_.ownedPages, rowPages);
    if (outside) {
      refuse(number, "an entry points at page " + std::to_string(*outside) +
                         ", which is not one of the table's data pages");
    }
  }
}

IndexTreeEdit::PageNow IndexTreeEdit::now(std::uint32_t number) {
  if (auto it = pages_.find(number); it != pages_.end()) return {it->second, &it->second, nullptr};
  const IndexPageView& page = read(number);
  return {page.header(), nullptr, &page};
}

// Copies the page into pages_ the first time. Loading alone does not get a page written: whoever
// changes it must also add it to dirty_.
IndexPage& IndexTreeEdit::load(std::uint32_t number) {
  if (auto it = pages_.find(number); it != pages_.end()) return it->second;
  return pages_.emplace(number, read(number).copy()).first->second;
}

// Returns the steps from the root to the leaf where the entry is or belongs. In the leaf, slot is
// the position of the first entry not less than it; in a node, it is the child taken, with tail
// set when every bound is less. With bounds 10 and 20, entry 15 takes slot 1, and entry 25 takes
// slot 2, the tail.
std::vector<IndexTreeEdit::Step> IndexTreeEdit::descend(std::span<const std::uint8_t> entry) {
  std::vector<Step> path;
  std::uint32_t number = index_.rootPage;
  for (;;) {
    if (path.size() > kMaxIndexDepth) refuse(number, "the tree is deeper than " + std::to_string(kMaxIndexDepth));
    for (const Step& s : path) {
      if (s.page == number) refuse(number, "the tree loops");
    }
    const PageNow page = now(number);
    auto entryAt = [&](std::size_t i) { return page.entry(i, buffer_); };
    Step step{number, 0, false};
    if (page.header.leaf()) {
      step.slot = firstNotBefore(page.size(), entryAt, [&](std::span<const std::uint8_t> e) {
        return entryLess(e, entry, true);
      });
      path.push_back(step);
      return path;
    }
    // First entry whose bound (key + row pointer) is >= entry, else the tail.
    step.slot = firstNotBefore(page.size(), entryAt, [&](std::span<const std::uint8_t> e) {
      return entryLess(nodeBound(e), entry, true);
    });
    step.tail = step.slot == page.size();
    std::uint32_t child = step.tail ? page.header.tail : nodeChild(page.entry(step.slot, buffer_));
    path.push_back(step);
    number = child;
  }
}

std::uint32_t IndexTreeEdit::depth() {
  std::uint32_t levels = 1;
  for (std::uint32_t n = index_.rootPage; !now(n).header.leaf(); n = now(n).header.tail) {
    if (++levels > kMaxIndexDepth) refuse(n, "the tree is too deep");
  }
  return levels;
}

// Finds the nearest entry beyond this leaf: the first one going forward, the last one going back,
// passing over empty leaves. At the end of the chain there is none. Each link followed must be
// matched by the link back.
std::optional<KeyBytes> IndexTreeEdit::edgeOfNeighbour(std::uint32_t number, bool forward) {
  std::set<std::uint32_t> seen{number};
  for (;;) {
    const IndexPageHeader& page = now(number).header;
    std::uint32_t next = forward ? page.next : page.prev;
    if (next == 0) return std::nullopt;
    if (!seen.insert(next).second || seen.size() > pager_.pageCount()) refuse(next, "the leaf chain loops");
    const PageNow n = now(next);
    if (!n.header.leaf()) refuse(next, "the leaf chain leads to a node page");
    if ((forward ? n.header.prev : n.header.next) != number) refuse(next, "the leaf chain's links disagree");
    if (n.size() > 0) {
      auto e = n.entry(forward ? 0 : n.size() - 1, buffer_);
      return KeyBytes(e.begin(), e.end());
    }
    number = next;
  }
}

IndexNeighbours IndexTreeEdit::neighbours(std::span<const std::uint8_t> entry) {
  std::vector<Step> path = descend(entry);
  const Step& at = path.back();
  auto entryOfLeaf = [&](std::size_t i) {
    auto e = now(at.page).entry(i, buffer_);
    return std::optional(KeyBytes(e.begin(), e.end()));
  };
  IndexNeighbours out;
  out.before = at.slot > 0 ? entryOfLeaf(at.slot - 1) : edgeOfNeighbour(at.page, false);
  // This is the first entry not less than the given one, so it is the entry itself when the index
  // already holds it.
  out.after = at.slot < now(at.page).size() ? entryOfLeaf(at.slot) : edgeOfNeighbour(at.page, true);
  return out;
}

// Following the tails leads to the greatest entry of the subtree, which is what a parent needs as
// the bound of this page.
KeyBytes IndexTreeEdit::lastLeafEntry(std::uint32_t number) {
  for (std::uint32_t levels = 0;; ++levels) {
    if (levels > kMaxIndexDepth) refuse(number, "the tree is too deep");
    const PageNow page = now(number);
    if (page.header.leaf()) {
      if (page.size() == 0) refuse(number, "a leaf below a node is empty");
      auto e = page.entry(page.size() - 1, buffer_);
      return KeyBytes(e.begin(), e.end());
    }
    number = page.header.tail;
  }
}

void IndexTreeEdit::insert(const KeyBytes& entry, PageAllocator& allocator) {
  std::vector<Step> path = descend(entry);
  IndexPage& leaf = load(path.back().page);
  auto pos = leaf.entries.begin() + static_cast<std::ptrdiff_t>(path.back().slot);
  // An entry includes its row pointer, so equal keys of different rows are accepted here; only the
  // same key for the same row is refused.
  if (pos != leaf.entries.end() && *pos == entry) {
    refuse(leaf.number, "the index already holds an entry for this row");
  }
  leaf.entries.insert(pos, entry);
  dirty_.insert(leaf.number);
  settle(path, path.size() - 1, allocator);
}

// With every node keeping a tail, an entry goes below the first bound >= it,
// so no bound above ever changes: only a page that overflows needs work.
void IndexTreeEdit::settle(std::vector<Step>& path, std::size_t level, PageAllocator& allocator) {
  if (!choosePrefix(load(path[level].page))) split(path, level, allocator);
}

std::size_t IndexTreeEdit::splitPoint(const IndexPage& page) const {
  // The first k entries move to the new page; a node's new page turns its
  // last one into its tail. Both sides must fit; of those, the most even.
  const auto& e = page.entries;
  const bool leaf = page.leaf();
  std::vector<std::size_t> sum(e.size() + 1, 0);
  for (std::size_t i = 0; i < e.size(); ++i) sum[i + 1] = sum[i] + e[i].size();
  auto size = [&](std::size_t a, std::size_t b) -> std::size_t {  // [a, b), compressed as far as allowed
    if (b <= a) return 0;
    // Node entries are counted uncompressed, since choosePrefix raises the prefix only for leaves.
    // In a leaf the first entry is stored whole and the others lose the prefix: three entries of
    // 20 bytes sharing 6 take 60 - 2 * 6 = 48.
    if (!leaf) return sum[b] - sum[a];
    auto ka = entryKey(e[a], leaf), kb = entryKey(e[b - 1], leaf);
    std::size_t p = static_cast<std::size_t>(std::ranges::mismatch(ka, kb).in1 - ka.begin());
    return sum[b] - sum[a] - (b - a - 1) * p;
  };
  std::size_t best = 0, bestGap = SIZE_MAX;
  // A new node gives one entry up as its tail, so it needs two to keep one. The upper limit leaves
  // at least one in the old page; check() refuses a node without entries.
  std::size_t first = leaf ? 1 : 2, last = e.size() - 1;
  for (std::size_t k = first; k <= last; ++k) {
    std::size_t left = size(0, leaf ? k : k - 1), right = size(k, e.size());
    if (left > kIndexEntryArea || right > kIndexEntryArea) continue;
    std::size_t gap = left > right ? left - right : right - left;
    // On a tie the smaller k stays. Four leaf entries of 30 bytes with no common prefix give gaps
    // of 60, 0 and 60 for k = 1, 2 and 3, so two are moved.
    if (gap < bestGap) bestGap = gap, best = k;
  }
  if (best == 0) refuse(page.number, "a full page cannot be split so that both halves fit");
  return best;
}

// The old page keeps its number and the upper entries, so the parent's reference to it stays right
// and only the new page needs a bound. takeTail must come before choosePrefix, which measures what
// is left, and before addBound, which follows the new node's tail. The parent is settled last and
// may split in turn.
void IndexTreeEdit::split(std::vector<Step>& path, std::size_t level, PageAllocator& allocator) {
  if (level == 0) {
    lowerRoot(path, allocator);
    level = 1;
  }
  const std::uint32_t number = path[level].page;
  const std::uint32_t fresh = moveFrontToNewPage(number, allocator);
  IndexPage& added = pages_[fresh];
  linkPrevious(added, number);
  if (!added.leaf()) takeTail(added);
  if (!choosePrefix(pages_[fresh]) || !choosePrefix(load(number))) {
    refuse(number, "a split page does not fit");
  }
  addBound(path[level - 1], fresh);
  settle(path, level - 1, allocator);
}

// Leaves the root as a node with one entry, for the moved page, and no tail until addBound runs.
// path[0] gets slot 0, so the bound of the page split off goes in front, and addBound then turns
// the moved page's entry into the tail. The root ends with one bound and a tail.
void IndexTreeEdit::lowerRoot(std::vector<Step>& path, PageAllocator& allocator) {
  // The root keeps its number: its content moves to a new page below it.
  IndexPage& root = load(path[0].page);
  std::uint32_t moved = allocator.allocate(index_.usageMap);
  IndexPage copy = root;
  copy.number = moved;
  copy.prev = copy.next = 0;
  added_.insert(moved);
  // The copy must be in pages_ before lastLeafEntry(moved) runs, which would otherwise read the
  // new page from the pager.
  pages_[moved] = std::move(copy);
  dirty_.insert(moved);
  IndexPage& top = load(path[0].page);
  KeyBytes bound = lastLeafEntry(moved);
  appendChild(bound, moved);
  top.type = kPageIndexNode;
  top.entries = {bound};
  top.tail = 0;
  top.prefixLength = 0;
  top.prev = top.next = 0;
  dirty_.insert(top.number);
  Step below = path[0];
  below.page = moved;
  path[0] = Step{top.number, 0, false};
  path.insert(path.begin() + 1, below);
}

std::uint32_t IndexTreeEdit::moveFrontToNewPage(std::uint32_t number, PageAllocator& allocator) {
  // The split point comes first, so a page that cannot be split is refused before another is
  // allocated.
  const std::size_t k = splitPoint(load(number));
  const std::uint32_t fresh = allocator.allocate(index_.usageMap);
  added_.insert(fresh);
  IndexPage& old = load(number);
  IndexPage added;
  added.number = fresh;
  added.type = old.type;
  added.owner = table_.page;
  added.entries.assign(old.entries.begin(), old.entries.begin() + static_cast<std::ptrdiff_t>(k));
  old.entries.erase(old.entries.begin(), old.entries.begin() + static_cast<std::ptrdiff_t>(k));
  // The new page goes before the old one on its level.
  added.prev = old.prev;
  added.next = number;
  // If 20 follows 10 and is split with new page 35, the chain becomes 10, 35, 20. Page 10 still
  // points to 20 until linkPrevious corrects it.
  old.prev = fresh;
  pages_[fresh] = std::move(added);
  dirty_.insert(number);
  dirty_.insert(fresh);
  return fresh;
}

void IndexTreeEdit::linkPrevious(const IndexPage& added, std::uint32_t number) {
  if (added.prev == 0) return;
  IndexPage& before = load(added.prev);
  if (before.next != number || before.type != added.type) refuse(before.number, "the page chain's links disagree");
  before.next = added.number;
  dirty_.insert(before.number);
}

// The dropped bound need not be kept, as addBound takes the new node's bound from its last leaf.
// Links between leaves stay, because scans follow them across parents.
void IndexTreeEdit::takeTail(IndexPage& node) {
  // A node's last child is its tail; node pages are linked only to
  // siblings under the same parent, so the link across the cut goes.
  node.tail = nodeChild(node.entries.back());
  node.entries.pop_back();
  IndexPage& lastChild = load(node.tail);
  if (!lastChild.leaf() && lastChild.next != 0) {
    IndexPage& nextChild = load(lastChild.next);
    nextChild.prev = 0;
    lastChild.next = 0;
    dirty_.insert(nextChild.number);
    dirty_.insert(lastChild.number);
  }
}

// up.slot still fits: the parent has not changed since the descent, or lowerRoot has reset the
// step. The new page holds the smaller entries, so its bound goes just before the old child's, or
// at the end when that child is the tail.
void IndexTreeEdit::addBound(const Step& up, std::uint32_t child) {
  KeyBytes bound = lastLeafEntry(child);
  appendChild(bound, child);
  IndexPage& parent = load(up.page);
  std::size_t at = up.tail ? parent.entries.size() : up.slot;
  parent.entries.insert(parent.entries.begin() + static_cast<std::ptrdiff_t>(at), bound);
  if (parent.tail == 0) {
    // A root that has just gone one level down: its last child becomes the tail.
    parent.tail = nodeChild(parent.entries.back());
    parent.entries.pop_back();
  }
  dirty_.insert(parent.number);
}

void IndexTreeEdit::stage() {
  // Only the pages this edit rewrites are looked up in the maps: the nodes it
  // merely passes through cost no bitmap pages, which lie far apart in a big file.
  // They are not looked up in the table's owned map: read() saw an index page
  // of this table, and that map holds the table's data pages only.
  for (std::uint32_t number : dirty_) {
    if (added_.count(number)) continue;
    if (!mapHolds(pager_, index_.usageMap, number)) refuse(number, "the page is not in the index's usage map");
  }
  // Writing starts only when every page has passed the map check, so a refusal above leaves none
  // of them staged.
  for (std::uint32_t number : dirty_) {
    IndexPage& page = pages_.at(number);
    page.owner = table_.page;
    writeIndexPage(pager_.stage(number), page);
  }
  // pages_ keeps the copies, so later inserts build on them and another stage() writes only what
  // changed since.
  dirty_.clear();
}

}  // namespace lorvanta::jet

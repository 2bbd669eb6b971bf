// One index tree being changed: its pages read and checked on the way down,
// a new entry put in key order, pages split at any depth as they fill, and
// the changed pages staged in the pager. The root page never changes number.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "jet/page/pager.h"
#include "jet/structure/index_page.h"
#include "jet/structure/page_allocator.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

// The entries on either side of where an entry goes (across leaves).
struct IndexNeighbours {
  std::optional<KeyBytes> before, after;
};

class IndexTreeEdit {
 public:
  // `where` names the index in errors. Every tree page it rewrites must be in
  // the index's usage map and not in the table's owned-pages map; each leaf
  // entry must point at one of the table's pages (looked up bit by bit).
  IndexTreeEdit(Pager& pager, const TableDef& table, const RealIndex& index, std::string where);

  // The leaf entries just before and at the place of `entry` (key + row pointer).
  IndexNeighbours neighbours(std::span<const std::uint8_t> entry);

  // Puts the leaf entry in, splitting pages as needed; new pages come from
  // `allocator`. Nothing reaches the pager until stage().
  void insert(const KeyBytes& entry, PageAllocator& allocator);

  // Writes every changed page into the pager's transaction.
  void stage();

  std::uint32_t depth();  // levels from the root to the leaves

 private:
  struct Step {
    std::uint32_t page = 0;
    std::size_t slot = 0;  // node: child taken (entry index); leaf: insertion position
    bool tail = false;     // node: the tail child was taken
  };

  // A page as the edit sees it now: its copy once it has one, else as read.
  struct PageNow {
    const IndexPageHeader& header;
    const IndexPage* copy;
    const IndexPageView* view;
    std::size_t size() const { return copy ? copy->entries.size() : view->size(); }
    std::span<const std::uint8_t> entry(std::size_t i, KeyBytes& buffer) const {
      return copy ? std::span<const std::uint8_t>(copy->entries[i]) : view->entry(i, buffer);
    }
  };

  const IndexPageView& read(std::uint32_t page);  // read and checked once
  void check(const IndexPageView& page);  // what the edit relies on beyond the page's own checks
  PageNow now(std::uint32_t page);
  IndexPage& load(std::uint32_t page);  // the page's copy, to change
  std::vector<Step> descend(std::span<const std::uint8_t> entry);
  KeyBytes lastLeafEntry(std::uint32_t page);
  void settle(std::vector<Step>& path, std::size_t level, PageAllocator& allocator);
  void split(std::vector<Step>& path, std::size_t level, PageAllocator& allocator);
  void lowerRoot(std::vector<Step>& path, PageAllocator& allocator);  // the tree grows a level
  // The page's first entries move to a new page before it on its level; returns that page.
  std::uint32_t moveFrontToNewPage(std::uint32_t number, PageAllocator& allocator);
  void linkPrevious(const IndexPage& added, std::uint32_t number);  // the page before now points at `added`
  void takeTail(IndexPage& node);  // a new node's last child becomes its tail
  void addBound(const Step& up, std::uint32_t child);  // the parent learns of the new page
  std::size_t splitPoint(const IndexPage& page) const;
  std::optional<KeyBytes> edgeOfNeighbour(std::uint32_t page, bool forward);
  [[noreturn]] void refuse(std::uint32_t page, const std::string& what) const;

  Pager& pager_;
  const TableDef& table_;
  const RealIndex& index_;
  std::string where_;
  std::set<std::uint32_t> added_;  // pages this edit allocated (maps hold them too)
  std::map<std::uint32_t, IndexPageView> read_;
  std::map<std::uint32_t, IndexPage> pages_;  // copies: the pages the edit may change, and those it adds
  KeyBytes buffer_;
  std::set<std::uint32_t> dirty_;
};

}  // namespace lorvanta::jet

#include "jet/operation/verify.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/utf16.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

namespace {

// The locations of a table's live rows, one bit per slot of its owned pages:
// what every index entry is checked against, without holding the rows (a
// table of millions of rows would not fit in memory).
class RowSlots {
 public:
  explicit RowSlots(std::vector<std::uint32_t> ownedPages) : pages_(std::move(ownedPages)) {
    firstBit_.reserve(pages_.size() + 1);
    placeOf_.assign(pages_.empty() ? 0 : pages_.back() + 1, kNotOwned);
    for (std::size_t k = 0; k < pages_.size(); ++k) placeOf_[pages_[k]] = static_cast<std::uint32_t>(k);
  }

  // Rows come page by page, ascending, as the scan finds them. The row's bit,
  // or nothing when the location was already taken (more than 256 slots on a page).
  std::optional<std::size_t> add(RowLocation at) {
    while (firstBit_.size() < pages_.size() && (firstBit_.empty() || pages_[firstBit_.size() - 1] != at.page)) {
      firstBit_.push_back(static_cast<std::uint32_t>(bitCount_));
    }
    const std::size_t bit = firstBit_.back() + at.row;
    if (bit >= bits_.size()) bits_.resize(std::max(bit + 1, 2 * bits_.size()), false);
    bitCount_ = std::max(bitCount_, bit + 1);
    if (bits_[bit]) return std::nullopt;
    bits_[bit] = true;
    return bit;
  }

  // After the scan: every owned page gets its (possibly empty) range.
  void finish() {
    while (firstBit_.size() <= pages_.size()) firstBit_.push_back(static_cast<std::uint32_t>(bitCount_));
  }

  // The bit of a live row, or nothing when no live row is there.
  std::optional<std::size_t> bitOf(RowLocation at) const {
    if (at.page >= placeOf_.size() || placeOf_[at.page] == kNotOwned) return std::nullopt;
    const std::size_t k = placeOf_[at.page];
    const std::size_t bit = firstBit_[k] + at.row;
    if (bit >= firstBit_[k + 1] || !bits_[bit]) return std::nullopt;
    return bit;
  }

  std::size_t bitCount() const { return bitCount_; }

 private:
  static constexpr std::uint32_t kNotOwned = 0xFFFFFFFF;
  std::vector<std::uint32_t> pages_;     // the table's owned pages, ascending
  std::vector<std::uint32_t> placeOf_;   // per page of the file up to the last owned: its place in pages_
  std::vector<std::uint32_t> firstBit_;  // per owned page, then the end
  std::vector<bool> bits_;               // grown by doubling; bitCount_ of them used
  std::size_t bitCount_ = 0;
};

// The leaves the walk over the entries has read, by page: the tree walk
// takes their links from here instead of reading them again.
class WalkedLeaves {
 public:
  void add(const IndexPageHeader& leaf) { leaves_.push_back({leaf.number, leaf.prev, leaf.next, leaf.tail}); }
  void sort() {
    std::sort(leaves_.begin(), leaves_.end(), [](const Leaf& a, const Leaf& b) { return a.page < b.page; });
  }
  std::optional<IndexPageHeader> find(std::uint32_t page) const {
    auto it = std::lower_bound(leaves_.begin(), leaves_.end(), page, [](const Leaf& l, std::uint32_t p) { return l.page < p; });
    if (it == leaves_.end() || it->page != page) return std::nullopt;
    IndexPageHeader h;
    h.number = it->page;
    h.type = format::kPageIndexLeaf;
    h.prev = it->prev;
    h.next = it->next;
    h.tail = it->tail;
    return h;
  }

 private:
  struct Leaf {
    std::uint32_t page, prev, next, tail;
  };
  std::vector<Leaf> leaves_;
};

// Walks the tree level by level and returns its pages (the usage map, whose
// pages `mapped` are, must hold them and each page's siblings).
std::vector<std::uint32_t> treePages(Pager& pager, const TableDef& t, const RealIndex& index,
                                     const std::vector<std::uint32_t>& mapped, const WalkedLeaves& walked,
                                     std::vector<std::string>& linkProblems, CheckProgress& progress) {
  auto inMap = [&](std::uint32_t p) { return std::optional<bool>(std::binary_search(mapped.begin(), mapped.end(), p)); };
  std::vector<bool> reached(pager.pageCount(), false);
  std::vector<std::uint32_t> pages;
  std::vector<std::uint32_t> level{index.rootPage};
  for (std::uint32_t depth = 0; !level.empty(); ++depth) {
    if (depth > format::kMaxIndexDepth) throwCorrupt("the index tree is too deep", index.rootPage, 0);
    std::vector<std::uint32_t> next;
    for (std::uint32_t p : level) {
      if (p < reached.size() && reached[p]) throwCorrupt("the index tree reaches a page twice", p, 0);
      if (p < reached.size()) reached[p] = true;
      progress.pageChecked();
      auto checkLinks = [&](const IndexPageHeader& header, std::vector<std::string> problems) {
        for (std::string& problem : problems) linkProblems.push_back(std::move(problem));
        for (std::string& problem : indexSiblingProblems(header, pager.pageCount(), inMap)) {
          linkProblems.push_back(std::move(problem));
        }
      };
      if (const std::optional<IndexPageHeader> leaf = walked.find(p)) {
        checkLinks(*leaf, headerLinkProblems(*leaf, pager.pageCount()));
        pages.push_back(p);
        continue;
      }
      const IndexPageView page(pager.page(p), p, t.page);
      pages.push_back(p);
      checkLinks(page.header(), indexLinkProblems(page, pager.pageCount()));
      if (page.leaf()) continue;
      KeyBytes buffer;
      for (std::size_t i = 0; i < page.size(); ++i) next.push_back(nodeChild(page.entry(i, buffer)));
      if (page.header().tail) next.push_back(page.header().tail);
    }
    level = std::move(next);
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// An order-free digest of (row, key) pairs: the same pairs, in any order,
// give the same digest; a pair missing, added or changed gives another (but
// for a chance of 2^-128).
class PairDigest {
 public:
  void add(RowLocation at, std::span<const std::uint8_t> key) {
    a_ += mixed(at, key, 0x9E3779B97F4A7C15u);
    b_ += mixed(at, key, 0xC2B2AE3D27D4EB4Fu);
  }
  bool operator==(const PairDigest&) const = default;

 private:
  // Eight bytes at a time, each word mixed in whole.
  static std::uint64_t mixed(RowLocation at, std::span<const std::uint8_t> key, std::uint64_t seed) {
    std::uint64_t h = mix(seed ^ (static_cast<std::uint64_t>(at.page) << 8 | at.row));
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) h = mix(h ^ getU64(&key[i]));
    std::uint64_t last = 0;
    for (std::size_t k = 0; i + k < key.size(); ++k) last |= static_cast<std::uint64_t>(key[i + k]) << (8 * k);
    return mix(h ^ last ^ (static_cast<std::uint64_t>(key.size()) << 56) ^ seed);
  }
  static std::uint64_t mix(std::uint64_t h) {
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
    return h ^ (h >> 31);
  }
  std::uint64_t a_ = 0, b_ = 0;
};

// What the scan learns of an index from the rows, so that its entries can
// be checked in key order without reading every row again (the key's order
// is seldom the rows' order in the file): the digest of each row's key, and
// the rows whose key cannot be compared or depends on how an expanding letter
// counts (whose entries are checked against the row read again).
class IndexKeys {
 public:
  IndexKeys(const TableDef& t, const RealIndex& index) : table_(&t), index_(&index) {
    for (const IndexColumn& ic : index.columns) {
      const Column* c = t.columnByNumber(ic.columnNumber);
      if (c) columns_.push_back(static_cast<std::size_t>(c - t.columns.data()));
    }
  }

  PairDigest rows;
  std::vector<bool> uncompared;
  std::vector<bool> readAgain;

  // Every row the scan meets, whether its place was taken before or not.
  void count(const Row& row) {
    if (!allNull(row)) ++rowsWithKey_;
  }
  std::size_t rowsWithKey() const { return rowsWithKey_; }

  void add(const Row& row, RowLocation at, std::size_t bit) {
    // Without an expanding letter both ways of counting give one key.
    const bool expanding =
        std::any_of(columns_.begin(), columns_.end(), [&](std::size_t c) { return hasExpandingLetter(row[c].text); });
    const bool two = rowKeyInto(two_, *table_, *index_, row, Expansions::TwoPositions);
    const bool one = expanding ? rowKeyInto(one_, *table_, *index_, row, Expansions::OnePosition) : two;
    if (!two || !one) {
      mark(uncompared, bit);
    } else if (expanding && two_ != one_) {
      mark(readAgain, bit);
    } else if (!(index_->ignoreNulls() && allNull(row))) {
      rows.add(at, two_);
    }
  }
  static bool marked(const std::vector<bool>& bits, std::size_t bit) { return bit < bits.size() && bits[bit]; }

 private:
  bool allNull(const Row& row) const {
    return std::all_of(columns_.begin(), columns_.end(), [&](std::size_t c) { return row[c].null; });
  }
  static void mark(std::vector<bool>& bits, std::size_t bit) {
    if (bit >= bits.size()) bits.resize(bit + 1, false);
    bits[bit] = true;
  }

  const TableDef* table_;
  const RealIndex* index_;
  std::vector<std::size_t> columns_;  // the index's columns' places in a row
  KeyBytes two_, one_;                // this row's keys, counted both ways
  std::size_t rowsWithKey_ = 0;
};

// The row an entry points at, decoded again from its page: only the index's
// columns, the ones its key is compared with.
Row indexedColumns(Pager& pager, const TableDef& t, const RealIndex& index, RowLocation at) {
  Row row(t.columns.size());
  const std::optional<RowBytes> bytes = rowAt(pager, t, at);
  for (const auto& ic : index.columns) {
    const Column* c = t.columnByNumber(ic.columnNumber);
    if (c) row[static_cast<std::size_t>(c - t.columns.data())] = decodeColumn(pager, t, *bytes, *c, LongValues::Read);
  }
  return row;
}

// With `keys`, entries are checked against the scan's digest and only
// exceptional rows are read again; the problems are then the same as
// without it whenever the digests agree. Returns false when they do not:
// the caller checks again without `keys`, reading the row of every entry.
bool verifyIndex(Database& db, const Table& table, const RealIndex& index, const RowSlots& rows,
                 std::size_t rowCount, const IndexKeys* keys, std::vector<std::string>& problems,
                 std::size_t& entries, CheckProgress& progress) {
  Pager& pager = db.pager();
  const TableDef& t = table.def;
  std::string where = "table '" + toUtf8(table.entry.name) + "', index " + std::to_string(index.number);
  auto problem = [&](const std::string& what) { problems.push_back(where + ": " + what); };

  entries = 0;
  KeyBytes previous, whole;
  std::vector<bool> seen(rows.bitCount(), false);
  std::size_t seenCount = 0;
  PairDigest entryPairs;
  WalkedLeaves walked;
  auto pageRead = [&](const IndexPageView& page) {
    if (page.leaf()) walked.add(page.header());
  };
  forEachIndexEntry(pager, t, index, {}, [&](const LeafEntry& e) {
    whole.assign(e.key.begin(), e.key.end());
    whole.push_back(static_cast<std::uint8_t>(e.row.page >> 16));
    whole.push_back(static_cast<std::uint8_t>(e.row.page >> 8));
    whole.push_back(static_cast<std::uint8_t>(e.row.page));
    whole.push_back(e.row.row);
    if (entries > 0 && !keyLess(previous, whole)) {
      problem("entries out of order after entry " + std::to_string(entries));
    }
    std::swap(previous, whole);
    ++entries;
    const std::optional<std::size_t> bit = rows.bitOf(e.row);
    if (!bit) {
      if (auto wrong = entryProblem(t, index, e, nullptr)) problem(*wrong);
      return true;
    }
    if (!seen[*bit]) {
      seen[*bit] = true;
      ++seenCount;
    }
    if (keys && IndexKeys::marked(keys->uncompared, *bit)) return true;
    if (keys && !IndexKeys::marked(keys->readAgain, *bit)) {
      entryPairs.add(e.row, e.key);
      return true;
    }
    const Row row = indexedColumns(pager, t, index, e.row);
    if (auto wrong = entryProblem(t, index, e, &row)) problem(*wrong);
    return true;
  }, pageRead);
  walked.sort();
  if (keys && !(entryPairs == keys->rows)) return false;
  if (!index.ignoreNulls() && entries != rowCount) {
    problem(std::to_string(entries) + " entries for " + std::to_string(rowCount) + " rows");
  }
  if (seenCount != entries) problem("several entries point at the same row");

  if (!index.usageMap.empty()) {
    UsageMap map = readUsageMap(pager, index.usageMap);
    std::vector<std::string> linkProblems;
    for (std::uint32_t p : treePages(pager, t, index, map.pages, walked, linkProblems, progress)) {
      if (!std::binary_search(map.pages.begin(), map.pages.end(), p)) {
        problem("index page " + std::to_string(p) + " is not in its usage map");
      }
    }
    for (const std::string& p : linkProblems) problem(p);
  }
  return true;
}

// Hears nothing: the table pass run alone.
class NoListener : public TablePassListener {
 public:
  void ownedPageRead(std::uint32_t, const PageData&) override {}
  void indexCounted(std::size_t, std::size_t, std::size_t) override {}
};

}  // namespace

VerifyReport verifyTable(Database& db, std::u16string_view name, CheckProgress& progress,
                         TablePassListener& listener) {
  VerifyReport report;
  Table table = db.table(name);
  Pager& pager = db.pager();
  const TableDef& t = table.def;
  try {
    UsageMap owned = readUsageMap(pager, t.ownedPages);
    RowSlots rows(owned.pages);
    std::vector<IndexKeys> keys;
    std::vector<bool> indexed(t.columns.size(), false);
    for (const RealIndex& index : t.realIndexes) {
      keys.emplace_back(t, index);
      for (const IndexColumn& ic : index.columns) {
        if (const Column* c = t.columnByNumber(ic.columnNumber)) indexed[static_cast<std::size_t>(c - t.columns.data())] = true;
      }
    }
    std::size_t rowCount = 0;
    Row row;
    auto visit = [&](const RowBytes& bytes) {
      checkRowInto(pager, t, bytes, indexed, row);
      for (IndexKeys& k : keys) k.count(row);
      if (const std::optional<std::size_t> bit = rows.add(bytes.location)) {
        ++rowCount;
        for (IndexKeys& k : keys) k.add(row, bytes.location, *bit);
      }
      return true;
    };
    for (std::uint32_t p : owned.pages) {
      const PageRef page = pager.page(p);
      listener.ownedPageRead(p, *page);
      progress.pageChecked();
      scanPageRows(pager, t, p, page, visit);
    }
    rows.finish();
    report.rows = rowCount;
    // Jet keeps a user table's count exact (system tables' lazily): a count
    // that disagrees means rows or pages were lost or are not where the maps say.
    if (!table.entry.isSystem() && t.rowCount != rowCount) {
      report.problems.push_back("table '" + toUtf8(table.entry.name) + "': the row count in its definition is " +
                                std::to_string(t.rowCount) + ", but it has " +
                                std::to_string(rowCount) + " rows (page " + std::to_string(t.page) +
                                ")");
    }
    UsageMap free = readUsageMap(pager, t.freeSpacePages);
    for (std::uint32_t p : free.pages) {
      if (!std::binary_search(owned.pages.begin(), owned.pages.end(), p)) {
        report.problems.push_back("table '" + toUtf8(table.entry.name) + "': free-space page " +
                                  std::to_string(p) + " is not an owned page");
      }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const RealIndex& index = t.realIndexes[i];
      std::vector<std::string> problems;
      std::size_t entries = 0;
      bool agreed = false;
      try {
        agreed = verifyIndex(db, table, index, rows, rowCount, &keys[i], problems, entries, progress);
      } catch (const JetError&) {
        // Checked again below, so that the problems before the damage are all said.
      }
      if (!agreed) {
        problems.clear();
        try {
          verifyIndex(db, table, index, rows, rowCount, nullptr, problems, entries, progress);
        } catch (const JetError&) {
          report.problems.insert(report.problems.end(), problems.begin(), problems.end());
          throw;
        }
      }
      report.problems.insert(report.problems.end(), problems.begin(), problems.end());
      listener.indexCounted(i, entries, keys[i].rowsWithKey());
    }
  } catch (const JetError& e) {
    report.problems.push_back("table '" + toUtf8(table.entry.name) + "': " + e.what());
  }
  return report;
}

VerifyReport verifyTable(Database& db, std::u16string_view name) {
  CheckProgress quiet;
  NoListener none;
  return verifyTable(db, name, quiet, none);
}

VerifyReport verifyDatabase(Database& db) {
  CheckProgress quiet;
  return verifyDatabase(db, quiet);
}

VerifyReport verifyDatabase(Database& db, CheckProgress& progress) {
  VerifyReport all;
  NoListener none;
  for (const auto& entry : db.catalog().tables(true)) {
    VerifyReport r = verifyTable(db, entry.name, progress, none);
    all.rows += r.rows;
    all.problems.insert(all.problems.end(), r.problems.begin(), r.problems.end());
  }
  return all;
}

}  // namespace lorvanta::jet

/*
 * Checks each table's rows, row count, free-space map and indexes against one another and collects
 * what disagrees as sentences in a VerifyReport. verifyTable reads the owned pages once, and every
 * row found feeds a digest for each index. Each index is then walked and its entries compared with
 * that digest; only if they disagree, or the walk throws, is it walked again with the row of every
 * entry decoded. Damage that throws ends the checks of that table and becomes its last problem,
 * and verifyDatabase goes on to the next table.
 */
#include "jet/operation/verify.h"

#include <algorithm>
#include <optional>

#include "common/utf16.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/operation/verify_rows.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

namespace {

// The leaves the walk over the entries has read, by page: the tree walk
// takes their links from here instead of reading them again.
class WalkedLeaves {
 public:
  // Leaves are added in the order the walk meets them, so sort() must run after the last add and
  // before the first find, which searches by halves.
  void add(const IndexPageHeader& leaf) { leaves_.push_back({leaf.number, leaf.prev, leaf.next, leaf.tail}); }
  void sort() {
    std::sort(leaves_.begin(), leaves_.end(), [](const Leaf& a, const Leaf& b) { return a.page < b.page; });
  }
  std::optional<IndexPageHeader> find(std::uint32_t page) const {
    auto it = std::lower_bound(leaves_.begin(), leaves_.end(), page, [](const Leaf& l, std::uint32_t p) { return l.page < p; });
    if (it == leaves_.end() || it->page != page) return std::nullopt;
    // Only the number, type and links are filled in, which is enough for the link checks; the
    // other fields keep their defaults.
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
  // The search needs `mapped` in ascending order. Here the map is at hand, so the question whether
  // a page is in it gets a yes or no each time.
  auto inMap = [&](std::uint32_t p) { return std::optional<bool>(std::binary_search(mapped.begin(), mapped.end(), p)); };
  std::vector<bool> reached(pager.pageCount(), false);
  std::vector<std::uint32_t> pages;
  std::vector<std::uint32_t> level{index.rootPage};
  for (std::uint32_t depth = 0; !level.empty(); ++depth) {
    // The root is at depth 0, so kMaxIndexDepth + 1 levels pass and the next one throws.
    if (depth > format::kMaxIndexDepth) throwCorrupt("the index tree is too deep", index.rootPage, 0);
    std::vector<std::uint32_t> next;
    for (std::uint32_t p : level) {
      // A page met twice means a loop or a child shared by two parents, and following it would
      // repeat its whole subtree. The bounds tests keep a child number past the end of the file
      // from indexing the vector.
      if (p < reached.size() && reached[p]) throwCorrupt("the index tree reaches a page twice", p, 0);
      if (p < reached.size()) reached[p] = true;
      progress.pageChecked();
      auto checkLinks = [&](const IndexPageHeader& header, std::vector<std::string> problems) {
        for (std::string& problem : problems) linkProblems.push_back(std::move(problem));
        for (std::string& problem : indexSiblingProblems(header, pager.pageCount(), inMap)) {
          linkProblems.push_back(std::move(problem));
        }
      };
      // A leaf has no children, so its remembered links are all that is needed and the page is not
      // read again.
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
      // A page that is not a leaf passes on the child of each entry and then its tail, unless that
      // is 0. Entries leading to pages 12 and 15 with tail 19 add 12, 15 and 19 to the next level.
      for (std::size_t i = 0; i < page.size(); ++i) next.push_back(nodeChild(page.entry(i, buffer)));
      if (page.header().tail) next.push_back(page.header().tail);
    }
    level = std::move(next);
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The row an entry points at, decoded again from its page: only the index's
// columns, the ones its key is compared with.
Row indexedColumns(Pager& pager, const TableDef& t, const RealIndex& index, RowLocation at) {
  // The row has a place for every column, but those outside the index stay at their defaults. `at`
  // must name a row that exists; verifyIndex asks only for locations RowSlots has a bit for.
  Row row(t.columns.size());
  const std::optional<RowBytes> bytes = rowAt(pager, t, at);
  for (const auto& ic : index.columns) {
    const Column* c = t.columnByNumber(ic.columnNumber);
    // Cells go by the column's position in the definition, not by its number: if the columns are
    // numbered 0, 2 and 5, number 5 fills row[2].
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

  // Reset because the caller passes the same variable again for a second walk.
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
    // The row's location is appended high byte first, so entries with equal keys must be ordered
    // by page and then row. Page 0x012345, row 7 adds the bytes 01 23 45 07. An entry repeated
    // exactly is not less than itself, and so is reported as out of order too.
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
    // With no bit there is no scanned row to compare with, so the entry is judged without one and
    // the walk goes on.
    if (!bit) {
      if (auto wrong = entryProblem(t, index, e, nullptr)) problem(*wrong);
      return true;
    }
    // A row's bit counts once, so two entries for the same row leave seenCount one short of
    // entries.
    if (!seen[*bit]) {
      seen[*bit] = true;
      ++seenCount;
    }
    if (keys && IndexKeys::marked(keys->uncompared, *bit)) return true;
    // An ordinary entry only feeds the digest and costs no page read. Rows marked readAgain, and
    // every row when there are no keys, go on to be decoded and compared.
    if (keys && !IndexKeys::marked(keys->readAgain, *bit)) {
      entryPairs.add(e.row, e.key);
      return true;
    }
    const Row row = indexedColumns(pager, t, index, e.row);
    if (auto wrong = entryProblem(t, index, e, &row)) problem(*wrong);
    return true;
  }, pageRead);
  walked.sort();
  // The scan met the rows in page order and this walk in key order, so the digests can agree only
  // because the order of adding does not matter. The checks below are left to the second walk, as
  // the caller discards these problems.
  if (keys && !(entryPairs == keys->rows)) return false;
  // An index that ignores nulls may rightly have fewer entries than the table has rows.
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

}  // namespace

VerifyReport verifyTable(Database& db, std::u16string_view name, CheckProgress& progress,
                         TablePassListener& listener) {
  VerifyReport report;
  // Outside the try block: a table that cannot be opened throws to the caller instead of becoming
  // a problem in the report.
  Table table = db.table(name);
  Pager& pager = db.pager();
  const TableDef& t = table.def;
  try {
    UsageMap owned = readUsageMap(pager, t.ownedPages);
    RowSlots rows(owned.pages);
    std::vector<IndexKeys> keys;
    std::vector<bool> indexed(t.columns.size(), false);
    for (const RealIndex& index : t.realIndexes) {
      // One IndexKeys for each real index, in the same order, since the loop over the indexes
      // below pairs keys[i] with t.realIndexes[i].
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
      // A row whose location gets no bit is left out of both the row count and the digests.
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
    // Set before the indexes are checked, so the count is reported even when one of them throws.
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
        // The second walk starts from the first entry and reports everything again, so keeping the
        // first walk's problems would say them twice.
        problems.clear();
        try {
          verifyIndex(db, table, index, rows, rowCount, nullptr, problems, entries, progress);
        } catch (const JetError&) {
          // What was found before the damage is kept, then the error goes to the outer catch,
          // which adds its message after these. The table's remaining indexes are not checked.
          report.problems.insert(report.problems.end(), problems.begin(), problems.end());
          throw;
        }
      }
      report.problems.insert(report.problems.end(), problems.begin(), problems.end());
      // Reached only when a walk of the index ran to its end, so the listener is not told the
      // count of a broken-off walk.
      listener.indexCounted(i, entries, keys[i].rowsWithKey());
    }
  } catch (const JetError& e) {
    report.problems.push_back("table '" + toUtf8(table.entry.name) + "': " + e.what());
  }
  return report;
}

VerifyReport verifyTable(Database& db, std::u16string_view name) {
  CheckProgress quiet;
  TablePassListener none;
  return verifyTable(db, name, quiet, none);
}

VerifyReport verifyDatabase(Database& db) {
  CheckProgress quiet;
  return verifyDatabase(db, quiet);
}

VerifyReport verifyDatabase(Database& db, CheckProgress& progress) {
  VerifyReport all;
  TablePassListener none;
  for (const auto& entry : db.catalog().tables(true)) {
    VerifyReport r = verifyTable(db, entry.name, progress, none);
    all.rows += r.rows;
    all.problems.insert(all.problems.end(), r.problems.begin(), r.problems.end());
  }
  return all;
}

}  // namespace lorvanta::jet

#include "jet/operation/verify.h"

#include <algorithm>
#include <set>

#include "common/utf16.h"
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
  }

  // Rows come page by page, ascending, as the scan finds them; false when the
  // location was already taken (more than 256 slots on a page).
  bool add(RowLocation at) {
    while (firstBit_.size() < pages_.size() && (firstBit_.empty() || pages_[firstBit_.size() - 1] != at.page)) {
      firstBit_.push_back(static_cast<std::uint32_t>(bits_.size()));
    }
    const std::size_t bit = firstBit_.back() + at.row;
    if (bit >= bits_.size()) bits_.resize(bit + 1, false);
    if (bits_[bit]) return false;
    bits_[bit] = true;
    return true;
  }

  // After the scan: every owned page gets its (possibly empty) range.
  void finish() {
    while (firstBit_.size() <= pages_.size()) firstBit_.push_back(static_cast<std::uint32_t>(bits_.size()));
  }

  // The bit of a live row, or nothing when no live row is there.
  std::optional<std::size_t> bitOf(RowLocation at) const {
    auto it = std::lower_bound(pages_.begin(), pages_.end(), at.page);
    if (it == pages_.end() || *it != at.page) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(it - pages_.begin());
    const std::size_t bit = firstBit_[k] + at.row;
    if (bit >= firstBit_[k + 1] || !bits_[bit]) return std::nullopt;
    return bit;
  }

  std::size_t bitCount() const { return bits_.size(); }

 private:
  std::vector<std::uint32_t> pages_;     // the table's owned pages, ascending
  std::vector<std::uint32_t> firstBit_;  // per owned page, then the end
  std::vector<bool> bits_;
};

// Walks the tree level by level and returns its pages (the usage map must hold them).
std::vector<std::uint32_t> treePages(Pager& pager, const TableDef& t, const RealIndex& index,
                                     std::vector<std::string>& linkProblems, CheckProgress& progress) {
  std::set<std::uint32_t> pages;
  std::vector<std::uint32_t> level{index.rootPage};
  for (std::uint32_t depth = 0; !level.empty(); ++depth) {
    if (depth > format::kMaxIndexDepth) throwCorrupt("the index tree is too deep", index.rootPage, 0);
    std::vector<std::uint32_t> next;
    for (std::uint32_t p : level) {
      if (!pages.insert(p).second) throwCorrupt("the index tree reaches a page twice", p, 0);
      const IndexPageView page(pager.page(p), p, t.page);
      progress.pageChecked();
      for (std::string& problem : indexLinkProblems(page, pager.pageCount())) linkProblems.push_back(std::move(problem));
      if (page.leaf()) continue;
      KeyBytes buffer;
      for (std::size_t i = 0; i < page.size(); ++i) next.push_back(nodeChild(page.entry(i, buffer)));
      if (page.header().tail) next.push_back(page.header().tail);
    }
    level = std::move(next);
  }
  return {pages.begin(), pages.end()};
}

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

void verifyIndex(Database& db, const Table& table, const RealIndex& index, const RowSlots& rows,
                 std::size_t rowCount, VerifyReport& report, CheckProgress& progress) {
  Pager& pager = db.pager();
  const TableDef& t = table.def;
  std::string where = "table '" + toUtf8(table.entry.name) + "', index " + std::to_string(index.number);
  auto problem = [&](const std::string& what) { report.problems.push_back(where + ": " + what); };

  std::size_t entries = 0;
  KeyBytes previous;
  std::vector<bool> seen(rows.bitCount(), false);
  std::size_t seenCount = 0;
  forEachIndexEntry(pager, t, index, {}, [&](const LeafEntry& e) {
    KeyBytes whole(e.key.begin(), e.key.end());
    whole.push_back(static_cast<std::uint8_t>(e.row.page >> 16));
    whole.push_back(static_cast<std::uint8_t>(e.row.page >> 8));
    whole.push_back(static_cast<std::uint8_t>(e.row.page));
    whole.push_back(e.row.row);
    if (entries > 0 && !keyLess(previous, whole)) {
      problem("entries out of order after entry " + std::to_string(entries));
    }
    previous = std::move(whole);
    ++entries;
    std::optional<Row> row;
    if (const std::optional<std::size_t> bit = rows.bitOf(e.row)) {
      if (!seen[*bit]) {
        seen[*bit] = true;
        ++seenCount;
      }
      row = indexedColumns(pager, t, index, e.row);
    }
    if (auto wrong = entryProblem(t, index, e, row ? &*row : nullptr)) problem(*wrong);
    return true;
  });
  if (!index.ignoreNulls() && entries != rowCount) {
    problem(std::to_string(entries) + " entries for " + std::to_string(rowCount) + " rows");
  }
  if (seenCount != entries) problem("several entries point at the same row");

  if (!index.usageMap.empty()) {
    UsageMap map = readUsageMap(pager, index.usageMap);
    std::vector<std::string> linkProblems;
    for (std::uint32_t p : treePages(pager, t, index, linkProblems, progress)) {
      if (!std::binary_search(map.pages.begin(), map.pages.end(), p)) {
        problem("index page " + std::to_string(p) + " is not in its usage map");
      }
    }
    for (const std::string& p : linkProblems) problem(p);
  }
}

VerifyReport verifyTable(Database& db, std::u16string_view name, CheckProgress& progress) {
  VerifyReport report;
  Table table = db.table(name);
  Pager& pager = db.pager();
  try {
    UsageMap owned = readUsageMap(pager, table.def.ownedPages);
    RowSlots rows(owned.pages);
    std::size_t rowCount = 0;
    std::uint32_t lastPage = 0;
    scanRows(pager, table.def, [&](const RowBytes& row) {
      decodeRow(pager, table.def, row, LongValues::Read);
      if (rows.add(row.location)) ++rowCount;
      if (row.location.page != lastPage) {
        lastPage = row.location.page;
        progress.pageChecked();
      }
      return true;
    });
    rows.finish();
    report.rows = rowCount;
    // Jet keeps a user table's count exact (system tables' lazily): a count
    // that disagrees means rows or pages were lost or are not where the maps say.
    if (!table.entry.isSystem() && table.def.rowCount != rowCount) {
      report.problems.push_back("table '" + toUtf8(table.entry.name) + "': the row count in its definition is " +
                                std::to_string(table.def.rowCount) + ", but it has " +
                                std::to_string(rowCount) + " rows (page " + std::to_string(table.def.page) +
                                ")");
    }
    UsageMap free = readUsageMap(pager, table.def.freeSpacePages);
    for (std::uint32_t p : free.pages) {
      if (!std::binary_search(owned.pages.begin(), owned.pages.end(), p)) {
        report.problems.push_back("table '" + toUtf8(table.entry.name) + "': free-space page " +
                                  std::to_string(p) + " is not an owned page");
      }
    }
    for (const auto& index : table.def.realIndexes) verifyIndex(db, table, index, rows, rowCount, report, progress);
  } catch (const JetError& e) {
    report.problems.push_back("table '" + toUtf8(table.entry.name) + "': " + e.what());
  }
  return report;
}

}  // namespace

VerifyReport verifyTable(Database& db, std::u16string_view name) {
  CheckProgress quiet;
  return verifyTable(db, name, quiet);
}

VerifyReport verifyDatabase(Database& db) {
  CheckProgress quiet;
  return verifyDatabase(db, quiet);
}

VerifyReport verifyDatabase(Database& db, CheckProgress& progress) {
  VerifyReport all;
  for (const auto& entry : db.catalog().tables(true)) {
    VerifyReport r = verifyTable(db, entry.name, progress);
    all.rows += r.rows;
    all.problems.insert(all.problems.end(), r.problems.begin(), r.problems.end());
  }
  return all;
}

}  // namespace lorvanta::jet

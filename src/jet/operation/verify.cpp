/*
 * Checks a table's rows, page maps and indexes against each other and collects the disagreements
 * as text. verifyTable first decodes the rows into a map keyed by location, then compares their
 * number with the definition, the free-space pages with the owned ones, and finally each real
 * index with that map. An index is read twice in different ways: entry by entry for order and
 * content, and as a tree for its pages and links. verifyDatabase repeats this for the catalog's
 * tables and adds up the results.
 */
#include "jet/operation/verify.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

namespace {

// Walks the tree level by level and returns its pages (the usage map must hold them).
std::set<std::uint32_t> treePages(Pager& pager, const TableDef& t, const RealIndex& index,
                                  std::vector<std::string>& linkProblems) {
  std::set<std::uint32_t> pages;
  std::vector<std::uint32_t> level{index.rootPage};
  for (std::uint32_t depth = 0; !level.empty(); ++depth) {
    // The depth limit and the page-seen-twice test below make the walk end even when damaged links
    // form a loop.
    if (depth > format::kMaxIndexDepth) throwCorrupt("the index tree is too deep", index.rootPage, 0);
    std::vector<std::uint32_t> next;
    for (std::uint32_t p : level) {
      if (!pages.insert(p).second) throwCorrupt("the index tree reaches a page twice", p, 0);
      const IndexPageView page(pager.page(p), p, t.page);
      // Link problems are gathered rather than thrown, so one bad link does not hide those on
      // other pages.
      for (std::string& problem : indexLinkProblems(page, pager.pageCount())) linkProblems.push_back(std::move(problem));
      if (page.leaf()) continue;
      KeyBytes buffer;
      for (std::size_t i = 0; i < page.size(); ++i) next.push_back(nodeChild(page.entry(i, buffer)));
      // The tail names one more child that has no entry of its own; without it the subtree beyond
      // the last entry would be missed. Zero means there is none.
      if (page.header().tail) next.push_back(page.header().tail);
    }
    level = std::move(next);
  }
  return pages;
}

void verifyIndex(Database& db, const Table& table, const RealIndex& index,
                 const std::map<RowLocation, Row>& rows, VerifyReport& report) {
  Pager& pager = db.pager();
  const TableDef& t = table.def;
  std::string where = "table '" + toUtf8(table.entry.name) + "', index " + std::to_string(index.number);
  auto problem = [&](const std::string& what) { report.problems.push_back(where + ": " + what); };

  std::size_t entries = 0;
  KeyBytes previous;
  std::set<RowLocation> seen;
  forEachIndexEntry(pager, t, index, {}, [&](const LeafEntry& e) {
    // The row's location is appended to the key, page high byte first and then the row number, so
    // that rows with equal keys still have one definite order. Page 0x012345, row 7 adds 01 23 45
    // 07.
    KeyBytes whole(e.key.begin(), e.key.end());
    whole.push_back(static_cast<std::uint8_t>(e.row.page >> 16));
    whole.push_back(static_cast<std::uint8_t>(e.row.page >> 8));
    whole.push_back(static_cast<std::uint8_t>(e.row.page));
    whole.push_back(e.row.row);
    // The order must be strict: the same key with the same location twice is reported too.
    if (entries > 0 && !keyLess(previous, whole)) {
      problem("entries out of order after entry " + std::to_string(entries));
    }
    previous = std::move(whole);
    ++entries;
    auto row = rows.find(e.row);
    if (row != rows.end()) seen.insert(e.row);
    if (auto wrong = entryProblem(t, index, e, row == rows.end() ? nullptr : &row->second)) problem(*wrong);
    return true;
  });
  // An index that ignores nulls leaves rows out, so its count proves nothing here;
  // verifyAllocation compares it with the rows that have a key.
  if (!index.ignoreNulls() && entries != rows.size()) {
    problem(std::to_string(entries) + " entries for " + std::to_string(rows.size()) + " rows");
  }
  if (seen.size() != entries) problem("several entries point at the same row");

  // The tree is walked only when there is a usage map to hold its pages against.
  if (!index.usageMap.empty()) {
    UsageMap map = readUsageMap(pager, index.usageMap);
    std::set<std::uint32_t> mapped(map.pages.begin(), map.pages.end());
    std::vector<std::string> linkProblems;
    for (std::uint32_t p : treePages(pager, t, index, linkProblems)) {
      if (!mapped.count(p)) problem("index page " + std::to_string(p) + " is not in its usage map");
    }
    for (const std::string& p : linkProblems) problem(p);
  }
}

}  // namespace

VerifyReport verifyTable(Database& db, std::u16string_view name) {
  VerifyReport report;
  Table table = db.table(name);
  Pager& pager = db.pager();
  std::map<RowLocation, Row> rows;
  // From here on a JetError ends the checks of this table and becomes one more problem, while
  // those found earlier are kept. If the scan itself fails, report.rows stays 0.
  try {
    scanRows(pager, table.def, [&](const RowBytes& row) {
      // Long values are read as well, so one that cannot be followed shows up as a problem. The
      // decoded rows stay in memory because each index looks them up by location.
      rows.emplace(row.location, decodeRow(pager, table.def, row, LongValues::Read));
      return true;
    });
    report.rows = rows.size();
    // Jet keeps a user table's count exact (system tables' lazily): a count
    // that disagrees means rows or pages were lost or are not where the maps say.
    if (!table.entry.isSystem() && table.def.rowCount != rows.size()) {
      report.problems.push_back("table '" + toUtf8(table.entry.name) + "': the row count in its definition is " +
                                std::to_string(table.def.rowCount) + ", but it has " +
                                std::to_string(rows.size()) + " rows (page " + std::to_string(table.def.page) +
                                ")");
    }
    UsageMap owned = readUsageMap(pager, table.def.ownedPages);
    UsageMap free = readUsageMap(pager, table.def.freeSpacePages);
    std::set<std::uint32_t> ownedSet(owned.pages.begin(), owned.pages.end());
    for (std::uint32_t p : free.pages) {
      if (!ownedSet.count(p)) {
        report.problems.push_back("table '" + toUtf8(table.entry.name) + "': free-space page " +
                                  std::to_string(p) + " is not an owned page");
      }
    }
    for (const auto& index : table.def.realIndexes) verifyIndex(db, table, index, rows, report);
  } catch (const JetError& e) {
    report.problems.push_back("table '" + toUtf8(table.entry.name) + "': " + e.what());
  }
  return report;
}

VerifyReport verifyDatabase(Database& db) {
  VerifyReport all;
  for (const auto& entry : db.catalog().tables(true)) {
    VerifyReport r = verifyTable(db, entry.name);
    all.rows += r.rows;
    all.problems.insert(all.problems.end(), r.problems.begin(), r.problems.end());
  }
  return all;
}

}  // namespace lorvanta::jet

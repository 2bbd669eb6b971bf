#include "jet/operation/verify_allocation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/utf16.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

namespace {

// Who owns each page, as a number into a list of owners' names: a map of
// strings per page would take tens of megabytes at 2 GB.
class PageOwners {
 public:
  explicit PageOwners(std::uint32_t pageCount) : owner_(pageCount, kNone) {}

  // The earlier owner's name when the page already had one.
  const std::string* take(std::uint32_t page, const std::string& owner) {
    if (page >= owner_.size()) owner_.resize(page + 1, kNone);
    if (owner_[page] != kNone) return &names_[owner_[page]];
    if (names_.empty() || names_.back() != owner) names_.push_back(owner);
    owner_[page] = static_cast<std::uint32_t>(names_.size() - 1);
    return nullptr;
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::vector<std::uint32_t> owner_;
  std::vector<std::string> names_;
};

void checkTable(Database& db, const Table& table, const std::vector<bool>& freeGlobally, PageOwners& owners,
                VerifyReport& report, CheckProgress& progress, DataRows rows) {
  Pager& pager = db.pager();
  const std::string name = "table '" + toUtf8(table.entry.name) + "'";
  auto own = [&](std::uint32_t page, const std::string& owner) {
    if (page < freeGlobally.size() && freeGlobally[page]) {
      report.problems.push_back(name + ": page " + std::to_string(page) + " of " + owner +
                                " is marked free in the global usage map");
    }
    if (const std::string* earlier = owners.take(page, owner)) {
      report.problems.push_back(name + ": page " + std::to_string(page) + " is owned by " + *earlier +
                                " and by " + owner);
    }
  };
  // A reference map's bitmap pages belong to the map: in use, nobody else's.
  // The page holding the map's row must have a whole row table, as the insert
  // finds it when it reads that page.
  auto read = [&](const MapRef& where, const std::string& owner) {
    readRowSlots(*pager.page(where.page), where.page);
    UsageMap map = readUsageMap(pager, where);
    for (std::uint32_t b : map.bitmapPages) {
      if (b != 0) own(b, "the usage bitmap of " + owner);
    }
    return map.pages;
  };
  read(table.def.freeSpacePages, name + " free-space map");
  for (const LongValueMaps& lv : table.def.longValueMaps) {
    const std::string column = name + " column " + std::to_string(lv.columnNumber);
    if (!lv.owned.empty()) {
      for (std::uint32_t p : read(lv.owned, column + " long values")) own(p, column + " long values");
    }
    if (!lv.free.empty()) read(lv.free, column + " long values with room");
  }
  for (std::uint32_t p : read(table.def.ownedPages, name)) {
    own(p, name);
    progress.pageChecked();
    for (const std::string& problem : dataPageProblems(pager, table.def, *pager.page(p), p, rows == DataRows::Decode)) {
      report.problems.push_back(name + ": " + problem);
    }
  }
  std::size_t nonNullKeys = 0;
  std::vector<std::size_t> ignoreNulls;
  for (std::size_t i = 0; i < table.def.realIndexes.size(); ++i) {
    const RealIndex& index = table.def.realIndexes[i];
    if (!index.usageMap.empty()) {
      const std::string owner = name + " index " + std::to_string(i);
      const std::vector<std::uint32_t> pages = read(index.usageMap, owner);
      for (std::uint32_t p : pages) own(p, owner);
    }
    if (index.ignoreNulls()) ignoreNulls.push_back(i);
  }
  for (std::size_t i : ignoreNulls) {
    const RealIndex& index = table.def.realIndexes[i];
    nonNullKeys = 0;
    scanRows(pager, table.def, [&](const RowBytes& r) {
      for (const IndexColumn& ic : index.columns) {
        const Column* c = table.def.columnByNumber(ic.columnNumber);
        if (c && !decodeColumn(pager, table.def, r, *c, LongValues::Skip).null) {
          ++nonNullKeys;
          break;
        }
      }
      return true;
    });
    std::size_t entries = 0;
    forEachIndexEntry(pager, table.def, index, {}, [&](const LeafEntry&) {
      ++entries;
      return true;
    });
    if (entries != nonNullKeys) {
      report.problems.push_back(name + " index " + std::to_string(i) + " (ignore nulls): " +
                                std::to_string(entries) + " entries for " + std::to_string(nonNullKeys) +
                                " rows with a key");
    }
  }
}

}  // namespace

VerifyReport verifyAllocation(Database& db) {
  CheckProgress quiet;
  return verifyAllocation(db, quiet);
}

VerifyReport verifyAllocation(Database& db, CheckProgress& progress, DataRows rows) {
  VerifyReport report;
  std::vector<bool> freeGlobally;
  UsageMap global;
  if (auto problem = globalMapPageProblem(*db.pager().page(format::kGlobalMapPage))) {
    report.problems.push_back("global usage map: " + *problem);
    return report;
  }
  try {
    global = readUsageMap(db.pager(), MapRef{0, format::kGlobalMapPage}, true);
    if (!global.pages.empty()) freeGlobally.resize(global.pages.back() + 1, false);
    for (std::uint32_t p : global.pages) freeGlobally[p] = true;
  } catch (const JetError& e) {
    report.problems.push_back(std::string("global usage map: ") + e.what());
    return report;
  }
  PageOwners owners(db.pager().pageCount());
  for (std::uint32_t b : global.bitmapPages) {
    if (b == 0) continue;
    owners.take(b, "the global usage map's bitmap");
    if (b < freeGlobally.size() && freeGlobally[b]) {
      report.problems.push_back("global usage map: its bitmap page " + std::to_string(b) + " is marked free in itself");
    }
  }
  for (const auto& entry : db.catalog().tables(true)) {
    try {
      checkTable(db, db.table(entry.name), freeGlobally, owners, report, progress, rows);
    } catch (const JetError& e) {
      report.problems.push_back("table '" + toUtf8(entry.name) + "': " + e.what());
    }
  }
  return report;
}

}  // namespace lorvanta::jet

#include "jet/operation/verify_allocation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/utf16.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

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

namespace {

// One table's owners, in three steps around the table pass: its maps, then
// each owned page (told by the table pass as it reads them, or read here),
// then its indexes' maps and the counts of its "ignore nulls" indexes. The
// first error ends the table's check, as it ends its table pass.
class TableOwners : public TablePassListener {
 public:
  TableOwners(Database& db, const Table& table, const std::vector<bool>& freeGlobally, PageOwners& owners,
              VerifyReport& report, CheckProgress& progress, DataRows rows)
      : pager_(db.pager()), table_(table), freeGlobally_(freeGlobally), owners_(owners), report_(report),
        progress_(progress), rows_(rows), name_("table '" + toUtf8(table.entry.name) + "'"),
        counts_(table.def.realIndexes.size()) {}

  void readMaps() {
    guarded([&] {
      read(table_.def.freeSpacePages, name_ + " free-space map");
      for (const LongValueMaps& lv : table_.def.longValueMaps) {
        const std::string column = name_ + " column " + std::to_string(lv.columnNumber);
        if (!lv.owned.empty()) {
          for (std::uint32_t p : read(lv.owned, column + " long values")) own(p, column + " long values");
        }
        if (!lv.free.empty()) read(lv.free, column + " long values with room");
      }
      owned_ = read(table_.def.ownedPages, name_);
      mapsRead_ = true;
    });
  }

  void ownedPageRead(std::uint32_t page, const PageData& image) override {
    if (!live() || next_ >= owned_.size() || owned_[next_] != page) return;
    ++next_;
    guarded([&] { checkOwnedPage(page, image, DataRows::DecodedByTablePass); });
  }

  void indexCounted(std::size_t index, std::size_t entries, std::size_t rowsWithKey) override {
    if (index < counts_.size()) counts_[index] = Counts{entries, rowsWithKey};
  }

  // The pages the table pass did not read (all of them when there is none),
  // then the indexes.
  void finish() {
    guarded([&] {
      if (!mapsRead_) return;
      for (; next_ < owned_.size(); ++next_) {
        progress_.pageChecked();
        checkOwnedPage(owned_[next_], *pager_.page(owned_[next_]), rows_);
      }
      checkIndexes();
    });
  }

 private:
  struct Counts {
    std::size_t entries = 0, rowsWithKey = 0;
  };

  bool live() const { return mapsRead_ && !failed_; }

  template <class Step>
  void guarded(Step step) {
    if (failed_) return;
    try {
      step();
    } catch (const JetError& e) {
      failed_ = true;
      report_.problems.push_back(name_ + ": " + e.what());
    }
  }

  void own(std::uint32_t page, const std::string& owner) {
    if (page < freeGlobally_.size() && freeGlobally_[page]) {
      report_.problems.push_back(name_ + ": page " + std::to_string(page) + " of " + owner +
                                 " is marked free in the global usage map");
    }
    if (const std::string* earlier = owners_.take(page, owner)) {
      report_.problems.push_back(name_ + ": page " + std::to_string(page) + " is owned by " + *earlier + " and by " +
                                 owner);
    }
  }

  // A reference map's bitmap pages belong to the map: in use, nobody else's.
  // The page holding the map's row must have a whole row table, as the
  // insert finds it when it reads that page.
  std::vector<std::uint32_t> read(const MapRef& where, const std::string& owner) {
    readRowSlots(*pager_.page(where.page), where.page);
    UsageMap map = readUsageMap(pager_, where);
    for (std::uint32_t b : map.bitmapPages) {
      if (b != 0) own(b, "the usage bitmap of " + owner);
    }
    return map.pages;
  }

  void checkOwnedPage(std::uint32_t page, const PageData& image, DataRows rows) {
    own(page, name_);
    for (const std::string& problem : dataPageProblems(pager_, table_.def, image, page, rows == DataRows::Decode)) {
      report_.problems.push_back(name_ + ": " + problem);
    }
  }

  void checkIndexes() {
    const TableDef& t = table_.def;
    std::vector<std::size_t> ignoreNulls;
    for (std::size_t i = 0; i < t.realIndexes.size(); ++i) {
      const RealIndex& index = t.realIndexes[i];
      if (!index.usageMap.empty()) {
        const std::string owner = name_ + " index " + std::to_string(i);
        for (std::uint32_t p : read(index.usageMap, owner)) own(p, owner);
      }
      if (index.ignoreNulls()) ignoreNulls.push_back(i);
    }
    for (std::size_t i : ignoreNulls) {
      const Counts counts = counts_[i] ? *counts_[i] : countedHere(t.realIndexes[i]);
      if (counts.entries != counts.rowsWithKey) {
        report_.problems.push_back(name_ + " index " + std::to_string(i) + " (ignore nulls): " +
                                   std::to_string(counts.entries) + " entries for " +
                                   std::to_string(counts.rowsWithKey) + " rows with a key");
      }
    }
  }

  // Without a table pass: the rows scanned and the entries walked here.
  Counts countedHere(const RealIndex& index) {
    const TableDef& t = table_.def;
    Counts counts;
    scanRows(pager_, t, [&](const RowBytes& r) {
      for (const IndexColumn& ic : index.columns) {
        const Column* c = t.columnByNumber(ic.columnNumber);
        if (c && !decodeColumn(pager_, t, r, *c, LongValues::Skip).null) {
          ++counts.rowsWithKey;
          break;
        }
      }
      return true;
    });
    forEachIndexEntry(pager_, t, index, {}, [&](const LeafEntry&) {
      ++counts.entries;
      return true;
    });
    return counts;
  }

  Pager& pager_;
  const Table& table_;
  const std::vector<bool>& freeGlobally_;
  PageOwners& owners_;
  VerifyReport& report_;
  CheckProgress& progress_;
  DataRows rows_;
  std::string name_;
  std::vector<std::uint32_t> owned_;
  std::size_t next_ = 0;  // the first owned page not yet checked
  bool mapsRead_ = false;
  bool failed_ = false;
  std::vector<std::optional<Counts>> counts_;  // per index, from the table pass
};

}  // namespace

AllocationCheck::AllocationCheck(Database& db) : db_(db) {
  if (auto problem = globalMapPageProblem(*db.pager().page(format::kGlobalMapPage))) {
    report_.problems.push_back("global usage map: " + *problem);
    return;
  }
  UsageMap global;
  try {
    global = readUsageMap(db.pager(), MapRef{0, format::kGlobalMapPage}, true);
    if (!global.pages.empty()) freeGlobally_.resize(global.pages.back() + 1, false);
    for (std::uint32_t p : global.pages) freeGlobally_[p] = true;
  } catch (const JetError& e) {
    report_.problems.push_back(std::string("global usage map: ") + e.what());
    return;
  }
  owners_ = std::make_unique<PageOwners>(db.pager().pageCount());
  for (std::uint32_t b : global.bitmapPages) {
    if (b == 0) continue;
    owners_->take(b, "the global usage map's bitmap");
    if (b < freeGlobally_.size() && freeGlobally_[b]) {
      report_.problems.push_back("global usage map: its bitmap page " + std::to_string(b) +
                                 " is marked free in itself");
    }
  }
}

AllocationCheck::~AllocationCheck() = default;

void AllocationCheck::checkTable(const CatalogEntry& entry, CheckProgress& progress, DataRows rows,
                                 const std::function<void(TablePassListener&)>& tablePass) {
  TablePassListener none;
  std::optional<Table> table;
  if (owners_) {
    try {
      table.emplace(db_.table(entry.name));
    } catch (const JetError& e) {
      report_.problems.push_back("table '" + toUtf8(entry.name) + "': " + e.what());
    }
  }
  if (!table) {
    if (tablePass) tablePass(none);
    return;
  }
  TableOwners owners(db_, *table, freeGlobally_, *owners_, report_, progress, rows);
  owners.readMaps();
  if (tablePass) tablePass(owners);
  owners.finish();
}

VerifyReport verifyAllocation(Database& db) {
  CheckProgress quiet;
  return verifyAllocation(db, quiet);
}

VerifyReport verifyAllocation(Database& db, CheckProgress& progress, DataRows rows) {
  AllocationCheck check(db);
  for (const auto& entry : db.catalog().tables(true)) check.checkTable(entry, progress, rows, {});
  return check.report();
}

}  // namespace lorvanta::jet

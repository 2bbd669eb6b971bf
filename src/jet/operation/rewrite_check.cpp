#include "jet/operation/rewrite_check.h"

#include <map>
#include <optional>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {
namespace {


// A data page being rewritten, as the file holds it now. Its rows are
// decoded only where an index entry points at them: a leaf points at few of them.
struct PageRows {
  PageRef image;
  std::vector<RowSlot> slots;
};
using RowsByPage = std::map<std::uint32_t, PageRows>;

// The live row in `slot`, or nothing.
std::optional<Row> rowIn(Pager& pager, const TableDef& def, const PageRows& at, std::uint32_t page,
                         std::size_t slot) {
  if (slot >= at.slots.size() || !at.slots[slot].live()) return std::nullopt;
  RowBytes row;
  row.location = row.storedAt = {page, static_cast<std::uint8_t>(slot)};
  row.bytes = std::span(*at.image).subspan(at.slots[slot].start, at.slots[slot].end - at.slots[slot].start);
  return decodeRow(pager, def, row, LongValues::Skip);
}

std::vector<std::string> indexPageProblems(Pager& pager, const TableDef& def, const RealIndex& index,
                                           const PageData& image, std::uint32_t number,
                                           const RowsByPage& rows) {
  const IndexPageView view(image, number, def.page);
  const IndexPageHeader& page = view.header();
  std::vector<std::string> problems = indexLinkProblems(view, pager.filePageCount());
  for (std::uint32_t linked : {page.prev, page.next}) {
    if (linked != 0 && linked < pager.filePageCount() && !mapHolds(pager, index.usageMap, linked)) {
      problems.push_back("index page " + std::to_string(number) + " links to page " + std::to_string(linked) +
                         ", which is not in the index's usage map");
    }
  }
  if (!page.leaf()) return problems;
  // Entries into the data pages being rewritten: those rows are at hand.
  KeyBytes buffer;
  for (std::size_t i = 0; i < view.size(); ++i) {
    const LeafEntry entry = splitLeafEntry(view.entry(i, buffer));
    const auto onPage = rows.find(entry.row.page);
    if (onPage == rows.end()) continue;
    const PageRows& at = onPage->second;
    const std::size_t slot = entry.row.row;
    if (slot < at.slots.size() && at.slots[slot].overflowPointer()) continue;
    const std::optional<Row> row = rowIn(pager, def, at, entry.row.page, slot);
    if (auto wrong = entryProblem(def, index, entry, row ? &*row : nullptr)) {
      problems.push_back("index page " + std::to_string(number) + ": " + *wrong);
    }
  }
  return problems;
}

}  // namespace

void checkPagesToRewrite(Pager& pager, const Table& table) {
  const TableDef& def = table.def;
  // The maps are asked page by page: reading them whole would cost pages in
  // proportion to the file. A page whose header says it is no data page of
  // this table (the definition, the page of map rows, an index page) is not
  // asked at all: it would cost a bitmap page for a bit that must be clear.
  auto owned = [&](std::uint32_t p) {
    return headerSaysDataPageOf(*pager.original(p), def.page) && mapHolds(pager, def.ownedPages, p);
  };
  auto inIndex = [&](const RealIndex& index, std::uint32_t p) {
    return !index.usageMap.empty() && mapHolds(pager, index.usageMap, p);
  };
  std::vector<std::uint32_t> rewritten;
  for (std::uint32_t p : pager.stagedPages()) {
    if (p < pager.filePageCount()) rewritten.push_back(p);
  }
  auto refuse = [&](std::uint32_t p, const std::string& problem) {
    throwError(ErrorKind::Corrupt, "Table '" + toUtf8(table.entry.name) + "': the insert would rewrite page " +
                                       std::to_string(p) + ", which is damaged: " + problem + "; nothing was written.");
  };
  // Data pages first: the index entries are then checked against their rows.
  RowsByPage rows;
  for (std::uint32_t p : rewritten) {
    if (!owned(p)) continue;
    const PageRef image = pager.original(p);
    const std::vector<std::string> problems = dataPageProblems(pager, def, *image, p);
    if (!problems.empty()) refuse(p, problems.front());
    rows.emplace(p, PageRows{image, readRowSlots(*image, p)});
  }
  for (std::uint32_t p : rewritten) {
    if (owned(p)) continue;
    const PageRef image = pager.original(p);
    std::vector<std::string> problems;
    try {
      // Only index pages are looked up in the index maps: a table definition or
      // a page of map rows would cost a bitmap page per index for nothing.
      const bool indexType = (*image)[0] == format::kPageIndexNode || (*image)[0] == format::kPageIndexLeaf;
      bool indexPage = false;
      for (std::size_t i = 0; indexType && i < def.realIndexes.size(); ++i) {
        if (!inIndex(def.realIndexes[i], p)) continue;
        indexPage = true;
        problems = indexPageProblems(pager, def, def.realIndexes[i], *image, p, rows);
        if (!problems.empty()) break;
      }
      // Rows of maps and long values: their offset table must hold.
      if (!indexPage && (*image)[0] == format::kPageData) readRowSlots(*image, p);
    } catch (const JetError& e) {
      problems.push_back(e.what());
    }
    if (!problems.empty()) refuse(p, problems.front());
  }
}

}  // namespace lorvanta::jet

#include "jet/operation/rewrite_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "common/utf16.h"
#include "jet/base/bytes.h"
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

// Whether the map holds `page`, where the pages at hand tell; nothing where
// telling would cost a read (a bitmap page the insert had no need of).
std::optional<bool> holdsAtHand(Pager& pager, const MapRef& where, std::uint32_t page) {
  if (where.empty() || !pager.atHand(where.page)) return std::nullopt;
  const MapRow row = locateMapRow(pager, where);
  if (row.type == 1) {
    const std::size_t slot = page / format::kPagesPerBitmapPage;
    if (slot >= row.slots()) return false;
    const std::uint32_t ref = ByteView(*pager.page(where.page), where.page).u32(row.slotAt(slot));
    if (ref == 0 || ref >= pager.pageCount()) return false;
    if (!pager.atHand(ref)) return std::nullopt;
  }
  return mapHolds(pager, where, page);
}

// `rewritten`: the page's links are looked up in the index's map whatever it
// costs; a page only read has them looked up where the map is at hand.
std::vector<std::string> indexPageProblems(Pager& pager, const TableDef& def, const RealIndex& index,
                                           const PageData& image, std::uint32_t number,
                                           const RowsByPage& rows, bool rewritten) {
  const IndexPageView view(image, number, def.page);
  const IndexPageHeader& page = view.header();
  std::vector<std::string> problems = indexLinkProblems(view, pager.filePageCount());
  for (std::string& p : indexSiblingProblems(view.header(), pager.filePageCount(), [&](std::uint32_t linked) {
         return rewritten ? std::optional<bool>(mapHolds(pager, index.usageMap, linked))
                          : holdsAtHand(pager, index.usageMap, linked);
       })) {
    problems.push_back(std::move(p));
  }
  if (!page.leaf()) return problems;
  KeyBytes buffer, previous;
  for (std::size_t i = 0; i < view.size(); ++i) {
    const std::span<const std::uint8_t> whole = view.entry(i, buffer);
    if (i > 0 && !keyLess(previous, whole)) {
      problems.push_back("index page " + std::to_string(number) + ": entries out of order after entry " +
                         std::to_string(i - 1));
    }
    previous.assign(whole.begin(), whole.end());
    // Entries into the data pages at hand: only those rows are compared.
    const LeafEntry entry = splitLeafEntry(previous);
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

void checkPagesRead(Pager& pager, const Table& table) {
  const TableDef& def = table.def;
  // The maps are asked page by page: reading them whole would cost pages in
  // proportion to the file. A page whose header says it is no data page of
  // this table (the definition, the page of map rows, an index page) is not
  // asked at all: it would cost a bitmap page for a bit that must be clear.
  auto owned = [&](std::uint32_t p) {
    return headerSaysDataPageOf(*pager.original(p), def.page) && mapHolds(pager, def.ownedPages, p);
  };
  // A page only read is asked only of the maps at hand; one the owned map
  // holds must be a data page of the table, whatever its header says.
  auto ownedRead = [&](std::uint32_t p) {
    const std::optional<bool> held = holdsAtHand(pager, def.ownedPages, p);
    return held == true || (held != false && headerSaysDataPageOf(*pager.original(p), def.page));
  };
  std::vector<std::uint32_t> rewritten, read;
  for (std::uint32_t p : pager.stagedPages()) {
    if (p < pager.filePageCount()) rewritten.push_back(p);
  }
  for (std::uint32_t p : pager.pagesAtHand()) {
    if (!std::binary_search(rewritten.begin(), rewritten.end(), p)) read.push_back(p);
  }
  auto refuse = [&](std::uint32_t p, bool rewrites, const std::string& problem) {
    throwError(ErrorKind::Corrupt, "Table '" + toUtf8(table.entry.name) + "': the insert " +
                                       (rewrites ? "would rewrite" : "reads") + " page " + std::to_string(p) +
                                       ", which is damaged: " + problem + "; nothing was written.");
  };
  // Data pages first: the index entries are then checked against their rows.
  RowsByPage rows;
  auto checkData = [&](std::uint32_t p, bool rewrites) {
    const PageRef image = pager.original(p);
    const std::vector<std::string> problems = dataPageProblems(pager, def, *image, p);
    if (!problems.empty()) refuse(p, rewrites, problems.front());
    rows.emplace(p, PageRows{image, readRowSlots(*image, p)});
  };
  std::set<std::uint32_t> isData;
  for (std::uint32_t p : rewritten) {
    if (owned(p)) {
      isData.insert(p);
      checkData(p, true);
    }
  }
  for (std::uint32_t p : read) {
    if (ownedRead(p)) {
      isData.insert(p);
      checkData(p, false);
    }
  }
  auto checkOther = [&](std::uint32_t p, bool rewrites) {
    const PageRef image = pager.original(p);
    std::vector<std::string> problems;
    try {
      // Only index pages are looked up in the index maps: a table definition or
      // a page of map rows would cost a bitmap page per index for nothing.
      const bool indexType = (*image)[0] == format::kPageIndexNode || (*image)[0] == format::kPageIndexLeaf;
      bool indexPage = false;
      for (std::size_t i = 0; indexType && i < def.realIndexes.size(); ++i) {
        const RealIndex& index = def.realIndexes[i];
        const std::optional<bool> held =
            index.usageMap.empty() ? std::optional<bool>(false)
            : rewrites             ? mapHolds(pager, index.usageMap, p)
                                   : holdsAtHand(pager, index.usageMap, p);
        if (held != true) continue;
        indexPage = true;
        problems = indexPageProblems(pager, def, index, *image, p, rows, rewrites);
        if (!problems.empty()) break;
      }
      // A page of this table's tree whose index the maps at hand do not tell:
      // its own structure and links.
      if (!indexPage && indexType && ByteView(*image, p).u32(format::kIndexOwner) == def.page) {
        problems = indexLinkProblems(IndexPageView(*image, p, def.page), pager.filePageCount());
      }
      // Rows of maps, long values and the catalog: their offset table must hold.
      if (!indexType && (*image)[0] == format::kPageData) readRowSlots(*image, p);
    } catch (const JetError& e) {
      problems.push_back(e.what());
    }
    if (!problems.empty()) refuse(p, rewrites, problems.front());
  };
  for (std::uint32_t p : rewritten) {
    if (!isData.count(p)) checkOther(p, true);
  }
  for (std::uint32_t p : read) {
    if (!isData.count(p)) checkOther(p, false);
  }
}

}  // namespace lorvanta::jet

/*
 * Checks one page, row or index entry at a time against the table's definition and the page count,
 * and hands back problems as text: an empty optional or vector means none was found. Nothing is
 * kept between calls, so the functions can run in any order. The page checks parse the row slots
 * first and derive the rest from them, turning a JetError into a problem where they catch it.
 * Index entries are checked by building the key anew from the row and comparing bytes, and index
 * links by comparing page numbers with the file's size.
 */
#include "jet/operation/verify_page.h"

#include <algorithm>

#include "jet/base/bytes.h"
#include "jet/base/error.h"

namespace lorvanta::jet {

std::optional<std::string> freeSpaceProblem(const PageData& image, std::uint32_t page) {
  std::vector<RowSlot> slots = readRowSlots(image, page);
  // The gap runs from the end of the slot table, two bytes per slot, to the lowest row start. With
  // three slots and a lowest start of 3000, it is 3000 - (kDataRowOffsets + 6). Slots that are not
  // live count too, and a page without slots starts from kPageSize.
  std::size_t lowest = format::kPageSize;
  for (const RowSlot& s : slots) lowest = std::min<std::size_t>(lowest, s.start);
  const std::size_t exact = lowest - (format::kDataRowOffsets + 2 * slots.size());
  const std::uint16_t recorded = ByteView(image, page).u16(format::kDataFreeSpace);
  if (recorded == exact) return std::nullopt;
  return "data page " + std::to_string(page) + " says " + std::to_string(recorded) + " bytes free, its rows leave " +
         std::to_string(exact);
}

std::optional<std::string> globalMapPageProblem(const PageData& image) {
  const std::uint32_t page = format::kGlobalMapPage;
  if (image[0] != format::kPageData || image[1] != 0x01) {
    return "page 1 is of type " + std::to_string(image[0]) + ", not a data page";
  }
  const std::uint32_t owner = ByteView(image, page).u32(format::kDataOwner);
  if (owner != page) {
    return "page 1 says it belongs to page " + std::to_string(owner) + ": page 1 holds a copy of another page";
  }
  std::vector<RowSlot> slots;
  // freeSpaceProblem below parses the same slots outside any try, so a damaged row table has to be
  // caught here to come back as a message instead of an exception.
  try {
    slots = readRowSlots(image, page);
  } catch (const JetError& e) {
    return std::string("the row table of page 1 is damaged: ") + e.what();
  }
  if (auto free = freeSpaceProblem(image, page)) return *free;
  const std::size_t length = slots.empty() ? 0 : slots[0].end - slots[0].start;
  // The empty test comes first because the others read slot 0. Map types 0 and 1 both pass.
  if (slots.empty() || !slots[0].live() || length < 5 || image[slots[0].start] > 1) {
    return "row 0 of page 1, the map itself, is missing, deleted, too short or of an unknown type";
  }
  return std::nullopt;
}

std::vector<std::string> dataPageProblems(Pager& pager, const TableDef& table, const PageData& image,
                                          std::uint32_t page, bool decodeRows) {
  std::vector<std::string> problems;
  try {
    checkDataPage(image, page, table.page);
    std::vector<RowSlot> slots = readRowSlots(image, page);
    if (auto free = freeSpaceProblem(image, page)) problems.push_back(*free);
    for (std::size_t i = 0; decodeRows && i < slots.size(); ++i) {
      if (!slots[i].live()) continue;
      RowBytes row;
      row.location = row.storedAt = {page, static_cast<std::uint8_t>(i)};
      row.bytes = std::span(image).subspan(slots[i].start, slots[i].end - slots[i].start);
      // Caught per row, so that one undecodable row does not hide those after it; an error caught
      // by the outer try ends the page's check.
      try {
        decodeRow(pager, table, row, LongValues::Skip);
      } catch (const JetError& e) {
        problems.push_back("data page " + std::to_string(page) + " row " + std::to_string(i) +
                           " does not decode: " + e.what());
      }
    }
  } catch (const JetError& e) {
    problems.push_back(e.what());
  }
  return problems;
}

std::optional<KeyBytes> rowKey(const TableDef& t, const RealIndex& index, const Row& row, Expansions expansions) {
  KeyBytes key;
  if (!rowKeyInto(key, t, index, row, expansions)) return std::nullopt;
  return key;
}

// On false, `key` may still hold the segments of earlier columns and must not be used.
bool rowKeyInto(KeyBytes& key, const TableDef& t, const RealIndex& index, const Row& row, Expansions expansions) {
  key.clear();
  for (const auto& ic : index.columns) {
    const Column* c = t.columnByNumber(ic.columnNumber);
    if (!c || !keyEncodable(*c, ic.ascending)) return false;
    try {
      // A row's values are found by the column's place in t.columns, not by its column number.
      appendSegment(key, *c, row[static_cast<std::size_t>(c - t.columns.data())], ic.ascending, expansions);
    } catch (const JetError&) {
      return false;  // a character outside the known table: cannot compare
    }
  }
  return true;
}

std::optional<std::string> entryProblem(const TableDef& t, const RealIndex& index, const LeafEntry& e,
                                        const Row* row) {
  const std::string entry = "page " + std::to_string(e.row.page) + " row " + std::to_string(e.row.row);
  if (!row) return "an entry points at " + entry + ", which is not a live row";
  auto matches = [&](const std::optional<KeyBytes>& key) {
    // A key that cannot be built counts as a match, so such an entry is only checked for pointing
    // at a live row. The comparison covers length too: a mere prefix does not match.
    return !key || std::equal(key->begin(), key->end(), e.key.begin(), e.key.end());
  };
  // Which Jet wrote the entry is not known: an expanding letter may count as
  // one position or as two.
  if (matches(rowKey(t, index, *row, Expansions::TwoPositions)) ||
      matches(rowKey(t, index, *row, Expansions::OnePosition))) {
    return std::nullopt;
  }
  return "the entry for " + entry + " does not match the row's values";
}

namespace {

void checkLink(const IndexPageHeader& page, const char* what, std::uint32_t target, std::uint32_t pageCount,
               std::vector<std::string>& problems) {
  // Pages count from 0, so in a file of 10 pages a link to 9 passes and one to 10 does not. Link 0
  // passes whenever the file has pages.
  if (target >= pageCount) {
    problems.push_back("index page " + std::to_string(page.number) + " has its " + what + " at page " +
                       std::to_string(target) + ", past the end of the file (" + std::to_string(pageCount) +
                       " pages)");
  }
}

}  // namespace

std::vector<std::string> headerLinkProblems(const IndexPageHeader& page, std::uint32_t pageCount) {
  std::vector<std::string> problems;
  checkLink(page, "previous page", page.prev, pageCount, problems);
  checkLink(page, "next page", page.next, pageCount, problems);
  checkLink(page, "tail page", page.tail, pageCount, problems);
  return problems;
}

std::vector<std::string> indexLinkProblems(const IndexPageView& view, std::uint32_t pageCount) {
  std::vector<std::string> problems = headerLinkProblems(view.header(), pageCount);
  KeyBytes buffer;
  // A leaf skips the loop, as its entries point at rows and not at child pages.
  for (std::size_t i = 0; !view.leaf() && i < view.size(); ++i) {
    checkLink(view.header(), "child", nodeChild(view.entry(i, buffer)), pageCount, problems);
  }
  return problems;
}

}  // namespace lorvanta::jet

namespace lorvanta::jet {

std::vector<std::string> indexSiblingProblems(const IndexPageHeader& page, std::uint32_t pageCount,
                                              const std::function<std::optional<bool>(std::uint32_t)>& inMap) {
  std::vector<std::string> problems;
  for (std::uint32_t linked : {page.prev, page.next}) {
    // Only a definite false from `inMap` is a problem: an empty optional also differs from false
    // and is skipped. Links past the end are left to headerLinkProblems, and `inMap` is not asked
    // about them or about 0.
    if (linked == 0 || linked >= pageCount || inMap(linked) != false) continue;
    problems.push_back("index page " + std::to_string(page.number) + " links to page " +
                       std::to_string(linked) + ", which is not in the index's usage map");
  }
  return problems;
}

}  // namespace lorvanta::jet

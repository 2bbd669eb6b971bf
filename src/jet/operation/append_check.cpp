#include "jet/operation/append_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/table_def.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {
namespace {

constexpr MapRef kGlobal{0, format::kGlobalMapPage};
constexpr std::uint32_t kPerBitmap = format::kPagesPerBitmapPage;
constexpr std::size_t kBitmapHeader = 4;

std::string nameOf(const MapRef& where) {
  if (where.page == kGlobal.page && where.row == kGlobal.row) return "The global usage map (page 1)";
  return "The usage map at page " + std::to_string(where.page) + " row " + std::to_string(where.row);
}

[[noreturn]] void refuse(const MapRef& where, const std::string& what) {
  throwError(ErrorKind::Corrupt, nameOf(where) + " " + what +
                                     "; the file may be an interrupted copy or otherwise damaged, and nothing "
                                     "was written.");
}

// Page 1 is not what it must be: damage, whatever its length.
[[noreturn]] void refusePageOne(const std::string& what) {
  throwError(ErrorKind::Corrupt, nameOf(kGlobal) + " is damaged: " + what + "; nothing was written.");
}

std::string pastTheEnd(std::uint32_t page, std::uint32_t filePages) {
  return "page " + std::to_string(page) + ", past the end of the file (" + std::to_string(filePages) + " pages)";
}

// The file's image of a page the transaction has read, or null.
PageRef asRead(Pager& pager, std::uint32_t page) {
  if (page >= pager.filePageCount() || !pager.atHand(page)) return nullptr;
  return pager.original(page);
}

enum class Reach { AtHand, Read };

PageRef imageOf(Pager& pager, std::uint32_t page, Reach reach) {
  if (reach == Reach::AtHand) return asRead(pager, page);
  return page < pager.filePageCount() ? pager.original(page) : nullptr;
}

// Calls visit(page, bit) for every page from `from` below `to` that the map,
// as the file holds it, has a bit for, where that bit is on a page at hand
// (or on any page, with Reach::Read). A slot of a reference map naming a page
// past the end is itself refused.
template <class Visit>
void bitsOf(Pager& pager, const MapRef& where, std::uint32_t from, std::uint32_t to, Visit visit,
            Reach reach = Reach::AtHand) {
  const PageRef image = imageOf(pager, where.page, reach);
  if (!image || from >= to) return;
  RowSlot slot;
  const std::span<const std::uint8_t> row = rowBytes(*image, where.page, where.row, &slot);
  const ByteView bytes(row, where.page, slot.start, "usage map");
  if (!slot.live() || row.size() < MapRow::kInlineHeader) refuse(where, "is deleted or too short");
  if (row[0] == 0) {
    const std::uint32_t start = bytes.u32(1);
    const std::uint64_t end = start + 8ull * (row.size() - MapRow::kInlineHeader);
    for (std::uint64_t p = std::max(from, start); p < std::min<std::uint64_t>(to, end); ++p) {
      const auto k = static_cast<std::uint32_t>(p - start);
      visit(static_cast<std::uint32_t>(p), bitAt(row.data() + MapRow::kInlineHeader, k));
    }
    return;
  }
  const std::uint32_t filePages = pager.filePageCount();
  for (std::uint32_t j = 0; j < (row.size() - 1) / 4; ++j) {
    const std::uint32_t ref = bytes.u32(1 + 4 * j);
    if (ref == 0 || ref >= format::kJunkMapSlot) continue;
    if (ref >= filePages) refuse(where, "refers to its bitmap page at " + pastTheEnd(ref, filePages));
    const std::uint64_t first = std::max<std::uint64_t>(from, std::uint64_t{j} * kPerBitmap);
    const std::uint64_t last = std::min<std::uint64_t>(to, std::uint64_t{j + 1} * kPerBitmap);
    if (first >= last) continue;
    const PageRef bitmap = imageOf(pager, ref, reach);
    if (!bitmap) continue;
    if ((*bitmap)[0] != format::kPageUsageBitmap) {
      refuse(where, "refers to page " + std::to_string(ref) + ", which is not a usage bitmap page");
    }
    for (std::uint64_t p = first; p < last; ++p) {
      visit(static_cast<std::uint32_t>(p),
            bitAt(bitmap->data() + kBitmapHeader, static_cast<std::uint32_t>(p - std::uint64_t{j} * kPerBitmap)));
    }
  }
}

// A copy of another page on page 1 would have its rows taken for the file's
// free pages.
void checkPageOne(Pager& pager) {
  const PageRef page1 = asRead(pager, kGlobal.page);
  if (!page1) return;
  if (auto problem = globalMapPageProblem(*page1)) refusePageOne(*problem);
}

std::vector<MapRef> mapsOf(const TableDef& def) {
  std::vector<MapRef> maps{def.ownedPages, def.freeSpacePages};
  for (const RealIndex& index : def.realIndexes) maps.push_back(index.usageMap);
  for (const LongValueMaps& lv : def.longValueMaps) {
    maps.push_back(lv.owned);
    maps.push_back(lv.free);
  }
  std::erase_if(maps, [](const MapRef& m) { return m.empty(); });
  return maps;
}

}  // namespace

void checkFileLengthAgreesWithMaps(Pager& pager, const Table& table, std::span<const std::uint32_t> tableDefs) {
  const std::uint32_t filePages = pager.filePageCount();
  checkPageOne(pager);
  auto noneListedPastTheEnd = [&](const TableDef& def, Reach reach) {
    for (const MapRef& where : mapsOf(def)) {
      bitsOf(
          pager, where, filePages, format::kMaxPages,
          [&](std::uint32_t page, bool inMap) {
            if (inMap) refuse(where, "lists " + pastTheEnd(page, filePages));
          },
          reach);
    }
  };
  noneListedPastTheEnd(table.def, Reach::AtHand);
  // A page the commit appends that the global map calls in use is no damage
  // by itself (Access leaves bits clear past the end); it is when a table,
  // index or long-value column lists it, as in a copy that lost its last
  // pages. Only then are every table's maps read.
  bool inUse = false;
  bitsOf(pager, kGlobal, filePages, pager.pageCount(), [&](std::uint32_t, bool free) { inUse = inUse || !free; });
  if (!inUse) return;
  for (std::uint32_t tdef : tableDefs) {
    noneListedPastTheEnd(tdef == table.def.page ? table.def : readTableDef(pager, tdef), Reach::Read);
  }
}

}  // namespace lorvanta::jet

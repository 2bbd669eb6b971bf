#include "jet/operation/append_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {
namespace {

constexpr MapRef kGlobal{0, format::kGlobalMapPage};
constexpr std::uint32_t kPerBitmap = format::kPagesPerBitmapPage;
constexpr std::size_t kBitmapHeader = 4;
// Slots at 2^31 or more hold junk that other writers leave in unused slots.
constexpr std::uint32_t kJunkSlot = 0x80000000u;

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
  throwError(ErrorKind::Corrupt, nameOf(kGlobal) + " " + what + "; the file is damaged, and nothing was written.");
}

std::string pastTheEnd(std::uint32_t page, std::uint32_t filePages) {
  return "page " + std::to_string(page) + ", past the end of the file (" + std::to_string(filePages) + " pages)";
}

// The file's image of a page the transaction has read, or null.
PageRef asRead(Pager& pager, std::uint32_t page) {
  if (page >= pager.filePageCount() || !pager.atHand(page)) return nullptr;
  return pager.original(page);
}

// Calls visit(page, bit) for every page from `from` below `to` that the map,
// as the file holds it, has a bit for, where that bit is on a page at hand.
// A slot of a reference map naming a page past the end is itself refused.
template <class Visit>
void bitsOf(Pager& pager, const MapRef& where, std::uint32_t from, std::uint32_t to, Visit visit) {
  const PageRef image = asRead(pager, where.page);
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
    if (ref == 0 || ref >= kJunkSlot) continue;
    if (ref >= filePages) refuse(where, "refers to its bitmap page at " + pastTheEnd(ref, filePages));
    const std::uint64_t first = std::max<std::uint64_t>(from, std::uint64_t{j} * kPerBitmap);
    const std::uint64_t last = std::min<std::uint64_t>(to, std::uint64_t{j + 1} * kPerBitmap);
    if (first >= last) continue;
    const PageRef bitmap = asRead(pager, ref);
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

// Page 1 as the global map must be: a data page of its own, whose row table
// holds and whose row 0 is a map starting at page 0. A copy of another page
// there would have its rows taken for the file's free pages.
void checkPageOne(Pager& pager) {
  const PageRef page1 = asRead(pager, kGlobal.page);
  if (!page1) return;
  const PageData& image = *page1;
  if (image[0] != format::kPageData || image[1] != 0x01) {
    refusePageOne("is on a page of type " + std::to_string(image[0]) + ", not a data page");
  }
  const std::uint32_t owner = ByteView(image, kGlobal.page).u32(format::kDataOwner);
  if (owner != kGlobal.page) {
    refusePageOne("is on a page that says it belongs to page " + std::to_string(owner) +
                  ", not to page 1: page 1 holds a copy of another page");
  }
  std::vector<RowSlot> slots;
  try {
    slots = readRowSlots(image, kGlobal.page);
  } catch (const JetError& e) {
    refusePageOne(std::string("is on a page whose row table is damaged: ") + e.what());
  }
  if (auto free = freeSpaceProblem(image, kGlobal.page)) refusePageOne("is on a damaged page: " + *free);
  const RowSlot* row0 = slots.empty() ? nullptr : &slots[0];
  const std::span<const std::uint8_t> row =
      row0 ? std::span<const std::uint8_t>(image).subspan(row0->start, row0->end - row0->start)
           : std::span<const std::uint8_t>();
  const bool inlineFromZero = row.size() >= MapRow::kInlineHeader && row[0] == 0 &&
                              ByteView(row, kGlobal.page, row0->start).u32(1) == 0;
  const bool reference = row.size() >= MapRow::kInlineHeader && row[0] == 1;
  if (!row0 || !row0->live() || !(inlineFromZero || reference)) {
    refusePageOne("is not a map of the whole file (row 0 of page 1 is missing, deleted, too short, of an "
                  "unknown type or does not start at page 0)");
  }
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

void checkFileLengthAgreesWithMaps(Pager& pager, const Table& table) {
  const std::uint32_t filePages = pager.filePageCount();
  checkPageOne(pager);
  for (const MapRef& where : mapsOf(table.def)) {
    bitsOf(pager, where, filePages, format::kMaxPages, [&](std::uint32_t page, bool inMap) {
      if (inMap) refuse(where, "lists " + pastTheEnd(page, filePages));
    });
  }
  // Only the pages the commit appends: a clear bit past the end does no harm
  // until a page is put there.
  bitsOf(pager, kGlobal, filePages, pager.pageCount(), [&](std::uint32_t page, bool free) {
    if (!free) {
      refuse(kGlobal, "marks " + pastTheEnd(page, filePages) +
                          ", as in use: a new page there would have two owners");
    }
  });
}

}  // namespace lorvanta::jet

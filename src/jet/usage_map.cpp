/*
 * Reads one usage map whole into a list of page numbers. readUsageMap checks the data page, finds
 * the map's row and decodes it by type: type 0 has a start page and bits in the row, type 1 has a
 * list of bitmap pages. Both forms pass their bits to addBits, which turns positions into page
 * numbers and applies the end-of-file rule.
 */
#include "jet/usage_map.h"

#include <string>

#include "jet/bytes.h"
#include "jet/data_page.h"

namespace lorvanta::jet {

namespace {

void addBits(ByteView bits, std::uint32_t firstPage, std::uint32_t pageCount,
             bool allowBeyondEnd, UsageMap& map) {
  for (std::size_t i = 0; i < bits.size(); ++i) {
    std::uint8_t byte = bits.u8(i);
    for (int k = 0; byte && k < 8; ++k) {
      if (!(byte & (1u << k))) continue;
      // The 64-bit sum cannot wrap, so a large start page from the file still fails the check
      // below. With firstPage 100, bit 3 of byte 2 is page 119.
      std::uint64_t page = firstPage + 8ull * i + static_cast<unsigned>(k);
      if (page >= pageCount) {
        if (allowBeyondEnd) continue;
        throwCorrupt("the usage map lists page " + std::to_string(page) +
                         ", beyond the end of the file (" + std::to_string(pageCount) + " pages)",
                     bits.page(), bits.base() + i);
      }
      map.pages.push_back(static_cast<std::uint32_t>(page));
    }
  }
}

}  // namespace

UsageMap readUsageMap(Pager& pager, MapRef where, bool allowBeyondEnd) {
  UsageMap map;
  map.where = where;
  PageRef page = pager.page(where.page);
  checkDataPage(*page, where.page, 0);
  auto bytes = rowBytes(*page, where.page, where.row);
  RowSlot slot;
  // The second call fetches the slot, whose flags show a deleted row and whose start turns row
  // offsets into page offsets for error messages.
  rowBytes(*page, where.page, where.row, &slot);
  ByteView row(bytes, where.page, slot.start, "usage map");
  if (!slot.live()) throwCorrupt("the usage map row is deleted", where.page, slot.start);
  map.type = row.u8(0);
  if (map.type == 0) {
    map.startPage = row.u32(1);
    // The bits follow a type byte and a four-byte start page. The min keeps the length from
    // wrapping when the row is shorter than that.
    ByteView bits = row.sub(5, row.size() - std::min<std::size_t>(row.size(), 5));
    map.bitCapacity = static_cast<std::uint32_t>(bits.size() * 8);
    addBits(bits, map.startPage, pager.pageCount(), allowBeyondEnd, map);
  } else if (map.type == 1) {
    // After the type byte come four-byte references, so a 69-byte row has 17 slots; leftover bytes
    // are ignored.
    std::size_t slots = (row.size() - 1) / 4;
    for (std::size_t i = 0; i < slots; ++i) {
      std::uint32_t ref = row.u32(1 + 4 * i);
      // Unused slots hold 0; Access files carry junk beyond the file in some.
      if (ref == 0 || ref >= pager.pageCount()) {
        // Holds the slot's place, so that an index into bitmapPages remains the slot number.
        map.bitmapPages.push_back(0);
        continue;
      }
      map.bitmapPages.push_back(ref);
      PageRef bitmap = pager.page(ref);
      // Tested before decoding, since the bytes of another kind of page would be taken for page
      // bits.
      if ((*bitmap)[0] != format::kPageUsageBitmap) {
        throwCorrupt("the usage map refers to page " + std::to_string(ref) +
                         ", which is not a usage bitmap page",
                     where.page, slot.start + 1 + 4 * i);
      }
      ByteView bits(std::span<const std::uint8_t>(*bitmap).subspan(4), ref, 4, "usage bitmap");
      // The first page depends on the slot number alone, so an unused slot leaves a gap and the
      // list stays ascending.
      addBits(bits, static_cast<std::uint32_t>(i * format::kPagesPerBitmapPage), pager.pageCount(),
              allowBeyondEnd, map);
    }
  } else {
    throwCorrupt("unknown usage map type " + std::to_string(map.type), where.page, slot.start);
  }
  return map;
}

}  // namespace lorvanta::jet

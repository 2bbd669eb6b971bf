// Data pages: the row offset table and the bytes of one row slot.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/page/pager.h"

namespace lorvanta::jet {

struct RowSlot {
  std::uint16_t start = 0;
  std::uint16_t end = 0;  // one past the last byte
  std::uint16_t flags = 0;
  bool deleted() const { return (flags & 0xC000) == 0xC000; }
  bool overflowTarget() const { return (flags & 0xC000) == format::kRowDeletedOrTarget; }
  bool overflowPointer() const { return (flags & 0xC000) == format::kRowOverflowPointer; }
  bool live() const { return (flags & 0xC000) == 0; }
};

// Where a row lives: the page and slot that index entries point at.
struct RowLocation {
  std::uint32_t page = 0;
  std::uint8_t row = 0;
  bool operator==(const RowLocation&) const = default;
  auto operator<=>(const RowLocation&) const = default;
};

// Checks the page is a data page (owner: TDEF page, or 0 to accept any; pass
// longValue to require the LVAL tag) and returns every slot, checked to lie
// inside the page's row area.
std::vector<RowSlot> readRowSlots(const PageData& page, std::uint32_t pageNumber);
void checkDataPage(const PageData& page, std::uint32_t pageNumber, std::uint32_t owner);
// Whether the page's own header says it is a data page of table definition
// `owner`: a table's owned map holds such pages only.
bool headerSaysDataPageOf(const PageData& page, std::uint32_t owner);
void checkLongValuePage(const PageData& page, std::uint32_t pageNumber);

// Bytes of one slot; throws when the slot does not exist.
std::span<const std::uint8_t> rowBytes(const PageData& page, std::uint32_t pageNumber,
                                       std::uint32_t row, RowSlot* slotOut = nullptr);

}  // namespace lorvanta::jet

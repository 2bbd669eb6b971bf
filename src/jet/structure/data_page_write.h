// The data-page row writer: an empty data page, and a row placed on it as Jet
// lays rows out (from the end of the page down, the slot table growing from
// offset 14, free space kept exact).
#pragma once

#include <cstdint>
#include <span>

#include "jet/page/pager.h"
#include "jet/structure/data_page.h"

namespace lorvanta::jet {

// An empty data page of `owner` (a TDEF page; 0 for usage-map pages), or an LVAL page.
void initDataPage(PageData& page, std::uint32_t owner, bool longValues = false);

// Places the row on the page; returns its slot, or -1 when it does not fit.
int placeRow(PageData& page, std::span<const std::uint8_t> row);

// Whether a data or long-value page (`what`, its kind checked by the caller)
// can take a row of `length` bytes. Its recorded free space must agree with
// its rows: a page that disagrees lost or gained a row, and nothing is written
// into such a file (throws JetError(Corrupt)).
bool hasRoom(const PageData& page, std::uint32_t pageNumber, std::size_t length, const char* what);

// Places the row on a page that hasRoom() for it, or a new one; throws
// JetError(Corrupt) when it does not fit after all.
RowLocation placeRowOn(PageData& page, std::uint32_t pageNumber, std::span<const std::uint8_t> row);

}  // namespace lorvanta::jet

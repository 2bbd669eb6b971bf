// The data-page row writer: an empty data page, and a row placed on it as Jet
// lays rows out (from the end of the page down, the slot table growing from
// offset 14, free space kept exact).
#pragma once

#include <cstdint>
#include <span>

#include "jet/page/pager.h"

namespace lorvanta::jet {

// An empty data page of `owner` (a TDEF page; 0 for usage-map pages), or an LVAL page.
void initDataPage(PageData& page, std::uint32_t owner, bool longValues = false);

// Places the row on the page; returns its slot, or -1 when it does not fit.
int placeRow(PageData& page, std::span<const std::uint8_t> row);

}  // namespace lorvanta::jet

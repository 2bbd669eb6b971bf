// Memo and OLE values: a 12-byte descriptor in the row, the data inline or in
// LVAL rows (one row, or a chain of rows).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/page/pager.h"

namespace lorvanta::jet {

struct LongValueRef {
  std::uint32_t length = 0;
  std::uint32_t kind = 0;  // format::kLongValueInline / kLongValueSingleRow / 0 = chain
  std::uint8_t row = 0;
  std::uint32_t page = 0;
};

// page/offset: where the descriptor is, for error reports.
LongValueRef parseLongValue(std::span<const std::uint8_t> field, std::uint32_t page,
                            std::size_t offset);

// The value's bytes; every page is checked to be an LVAL page and a chain may
// visit each page's rows at most once.
std::vector<std::uint8_t> readLongValue(Pager& pager, std::span<const std::uint8_t> field,
                                        std::uint32_t page, std::size_t offset);

}  // namespace lorvanta::jet

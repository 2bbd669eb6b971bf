// A row's bytes as Jet lays them out for a table (layout in format.h): all
// max_cols columns and var slots, text compressed the way Access does it,
// long values inline or by descriptor. The one encoder of the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "jet/structure/row.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

// Rows longer than this are refused (Jet's own limit is about 4060 bytes).
inline constexpr std::size_t kMaxRowSize = 4060;
// Memo and OLE values up to this many bytes stay in the row.
inline constexpr std::size_t kInlineLongValue = 64;

// Text as stored: "FF FE" + one byte per character when `compress` is allowed,
// the text has three or more characters and all are U+0001..U+00FF; else UCS-2.
std::vector<std::uint8_t> storedText(std::u16string_view text, bool compress);

// Stores a memo or OLE value too long for the row and returns its 12-byte
// descriptor.
using LongValueSink = std::function<std::vector<std::uint8_t>(const Column&, std::span<const std::uint8_t>)>;

// Throws JetError(Unsupported) naming the column for a value the layout
// cannot hold, and for a long value past kInlineLongValue without a sink.
std::vector<std::uint8_t> encodeRow(const TableDef& def, const Row& row, const LongValueSink& longValues = {});

// Whether any memo or OLE value of the row needs the sink.
bool needsLongValuePages(const TableDef& def, const Row& row);

}  // namespace lorvanta::jet

// Index keys: the bytes Jet stores for a column value, compared as unsigned
// bytes. Text in the General (legacy) order: case-insensitive, trailing
// blanks removed, accents and ignored punctuation in later sections.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/base/value.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

using KeyBytes = std::vector<std::uint8_t>;

// How the letters that expand to two primary weights (Æ, Þ, ß, æ, þ) count
// where a later accent or ignored character records its position: as the two
// positions Access gives them (what the engine writes), or as the one that
// another writer's keys in Access-made files show. A key read may be either.
enum class Expansions { TwoPositions, OnePosition };

// Whether the text holds a letter that expands (its key may then be either).
bool hasExpandingLetter(std::u16string_view text);

// The value part (after the flag byte) of a General-legacy text key, or
// nothing when a character lies outside the known table (U+0100 and above).
bool encodeGeneralText(std::u16string_view text, bool ascending, KeyBytes& out,
                       Expansions expansions = Expansions::TwoPositions);

// One column's segment: flag byte + value bytes. Throws JetError(Unsupported)
// for a type or value this engine cannot encode exactly.
KeyBytes encodeSegment(const Column& column, const Value& value, bool ascending,
                       Expansions expansions = Expansions::TwoPositions);

// The same, appended to `out` (a check makes a key for every row, in one
// buffer); after a throw `out` ends in part of a segment.
void appendSegment(KeyBytes& out, const Column& column, const Value& value, bool ascending,
                   Expansions expansions = Expansions::TwoPositions);

// One column's segment read back from stored key bytes: how many bytes it
// takes, and its value, except for text (whose key keeps no case). Nothing
// when the bytes are no segment of this column.
struct DecodedSegment {
  std::size_t length = 0;
  std::optional<Value> value;
};
std::optional<DecodedSegment> decodeSegment(const Column& column, std::span<const std::uint8_t> key, bool ascending);

// Whether keys of this column can be encoded (type and sort order).
bool keyEncodable(const Column& column, bool ascending);

// Text equality as Jet's General order decides it (case and trailing blanks
// do not count; accents and punctuation do).
bool jetTextEqual(std::u16string_view a, std::u16string_view b);

}  // namespace lorvanta::jet

// Jet 4 text: UCS-2 LE, or "compressed unicode" (FF FE, then one byte per
// character, a 0x00 byte switching to and from two-byte characters).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lorvanta::jet {

std::u16string decodeText(std::span<const std::uint8_t> bytes);

// The same into `out`, whose storage is reused (a check decodes millions of rows).
void decodeTextInto(std::span<const std::uint8_t> bytes, std::u16string& out);

// Case-folds as Jet's General order does for U+0000..U+00FF (other characters unchanged).
char16_t foldTextCase(char16_t c);

// Names (and text) equal as Jet compares object names: case-folded by foldTextCase.
bool sameName(std::u16string_view a, std::u16string_view b);

// Ordered as Jet orders names: case-folded by foldTextCase, then by code unit.
bool nameLess(std::u16string_view a, std::u16string_view b);

}  // namespace lorvanta::jet

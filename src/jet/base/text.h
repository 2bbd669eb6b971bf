// Jet 4 text: UCS-2 LE, or "compressed unicode" (FF FE, then one byte per
// character, a 0x00 byte switching to and from two-byte characters).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lorvanta::jet {

std::u16string decodeText(std::span<const std::uint8_t> bytes);

// Case-folds as Jet's General order does for U+0000..U+00FF (other characters unchanged).
char16_t foldTextCase(char16_t c);

}  // namespace lorvanta::jet

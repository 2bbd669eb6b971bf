/*
 * Turns Jet 4 text bytes into UTF-16 code units and compares names without regard to case. Both
 * comparisons fold one unit at a time through foldTextCase, so two names that sameName finds equal
 * are never ordered by nameLess.
 */
#include "jet/base/text.h"

#include <algorithm>

namespace lorvanta::jet {

std::u16string decodeText(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  decodeTextInto(bytes, out);
  return out;
}

// Written in place into a string of the most characters the bytes can hold,
// then cut to what they held: rows are decoded by the million in a check.
void decodeTextInto(std::span<const std::uint8_t> bytes, std::u16string& out) {
  std::size_t n = 0;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    out.resize(bytes.size() - 2);
    bool compressed = true;
    std::size_t i = 2;
    while (i < bytes.size()) {
      // A zero is tested only where a character would start. FF FE 41 00 42 01 gives U+0041, then
      // the switch, then U+0142.
      if (bytes[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        out[n++] = bytes[i++];
      } else if (i + 1 < bytes.size()) {
        out[n++] = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        i += 2;
      } else {
        // An odd byte left over in two-byte mode is dropped.
        break;
      }
    }
  } else {
    out.resize(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out[n++] = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  }
  out.resize(n);
}

char16_t foldTextCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // 0xF7 is the division sign and has no capital; 0xFF is left out because its capital lies at
  // U+0178.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  return c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldTextCase(a[i]) != foldTextCase(b[i])) return false;
  }
  return true;
}

bool nameLess(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
    return foldTextCase(x) < foldTextCase(y);
  });
}

}  // namespace lorvanta::jet

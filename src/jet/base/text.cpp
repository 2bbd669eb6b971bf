/*
 * Decodes stored text and compares names through one shared case fold, so two names are equal
 * under sameName exactly when nameLess orders neither before the other.
 */
#include "jet/base/text.h"

#include <algorithm>

namespace lorvanta::jet {

std::u16string decodeText(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    bool compressed = true;
    std::size_t i = 2;
    while (i < bytes.size()) {
      // A zero where a character would start switches the mode and adds no text: FF FE 41 00 42 01
      // gives U+0041, then U+0142.
      if (bytes[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        out.push_back(bytes[i++]);
      } else if (i + 1 < bytes.size()) {
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        i += 2;
      } else {
        break;
      }
    }
    return out;
  }
  // An odd last byte is left out.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

char16_t foldTextCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // U+00F7 is the division sign; subtracting 0x20 would make it equal to the multiplication sign,
  // U+00D7.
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

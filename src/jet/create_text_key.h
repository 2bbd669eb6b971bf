// Index keys for new rows: each column's segment as Jet 4 writes it (flag
// byte, then the value encoded so that byte order is key order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/value.h"

namespace lorvanta::jet::create {

enum TextKeyKind : std::uint8_t { kDropped, kSimple, kIgnored, kAccented };

struct TextKeyCode {
  TextKeyKind kind;
  std::uint8_t primaryLength;  // simple, accented
  std::uint8_t primary[2];
  std::uint8_t code;  // accent code (accented) or unprintable code (ignored)
};

extern const TextKeyCode kGeneralLegacyCodes[256];

// Appends the segment of one column. Throws JetError(Unsupported) for a value
// whose key the General (legacy) order does not define for certain.
void appendKeySegment(std::vector<std::uint8_t>& key, std::uint8_t columnType, bool ascending,
                      const Value& value);

// The text part alone (after the 7F flag), for tests.
std::vector<std::uint8_t> generalLegacyText(const std::u16string& text);

}  // namespace lorvanta::jet::create

/*
 * Turns column values into index key bytes whose plain byte comparison gives the index order.
 * appendKeySegment adds one column's part to a key: a flag byte, then, unless the value is null,
 * bytes rearranged by type so that smaller values compare lower. Text takes a path of its own
 * through generalLegacyText, which collects letter weights, accents and ignored characters
 * separately and then joins them. Values without a certain encoding are refused, not approximated.
 */
#include <cstring>

#include "jet/create_text_key.h"
#include "jet/error.h"
#include "jet/format.h"

namespace lorvanta::jet::create {

namespace {

// The flag bytes alone place the nulls: 00 is below 7F, so they come first when ascending, and FF
// is above 80, so they come last when descending.
constexpr std::uint8_t kAscending = 0x7F;
constexpr std::uint8_t kDescending = 0x80;
constexpr std::uint8_t kNullAscending = 0x00;
constexpr std::uint8_t kNullDescending = 0xFF;
constexpr std::size_t kMaxTextKey = 255;

[[noreturn]] void refuse(const std::string& why) { throwError(ErrorKind::Unsupported, why); }

// Two-byte codes that lead with these bytes are one weight; others (ß, Æ, Þ) two.
bool singleWeight(const TextKeyCode& c) {
  if (c.primaryLength != 2) return c.primaryLength == 1;
  std::uint8_t b = c.primary[0];
  return b == 0x08 || b == 0x2B || b == 0x33 || b == 0x34 || b == 0x37;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// IEEE big endian with the sign bit flipped for positives, all bits for negatives.
void appendOrderedReal(std::vector<std::uint8_t>& out, std::uint64_t bits, int bytes) {
  // As 4-byte reals, 1.0 is 3F800000 and becomes BF800000, -1.0 is BF800000 and becomes 407FFFFF,
  // and -2.0 is C0000000 and becomes 3FFFFFFF. The results sort as -2, -1, 1.
  std::uint64_t sign = std::uint64_t{1} << (8 * bytes - 1);
  // Shifting a 64-bit value by 64 is undefined, so the 8-byte mask is made separately.
  std::uint64_t mask = bytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
  bits = (bits & sign) ? (~bits & mask) : (bits | sign);
  appendBigEndian(out, bits, bytes);
}

// Groups of 8 bytes, each followed by 09 when more follow; the last padded and
// followed by the count of its real bytes.
void appendBinary(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data) {
  std::size_t at = 0;
  // Ten bytes give eight bytes, 09, two bytes, six zeros and 02. The count tells padding from real
  // zero bytes. The body runs once even for empty data, which gives eight zeros and 00.
  do {
    std::size_t n = std::min<std::size_t>(8, data.size() - at);
    for (std::size_t i = 0; i < 8; ++i) out.push_back(i < n ? data[at + i] : 0);
    at += n;
    out.push_back(at < data.size() ? 0x09 : static_cast<std::uint8_t>(n));
  } while (at < data.size());
}

}  // namespace

// The result is the primary weights, 01, any accents, then, if there are ignored characters, 01 01
// 01 and their entries, and a final 00. Trailing spaces are dropped after the cut to 255
// characters, so texts that differ only there share a key.
std::vector<std::uint8_t> generalLegacyText(const std::u16string& value) {
  std::u16string text = value.substr(0, 255);
  while (!text.empty() && text.back() == u' ') text.pop_back();
  std::vector<std::uint8_t> primary, accents, unprintable;
  std::size_t weights = 0;
  // Set after any code that is not one byte long. Later accents and ignored characters need an
  // exact weight count, so they are refused from then on; earlier ones are unaffected.
  bool positionsUncertain = false;
  bool anyAccent = false;
  for (char16_t ch : text) {
    // Also keeps the table index below 256.
    if (ch > 0xFF) refuse("A text key has a character outside the General sort order's known table.");
    const TextKeyCode& c = kGeneralLegacyCodes[ch];
    switch (c.kind) {
      case kDropped: break;
      case kSimple:
        primary.insert(primary.end(), c.primary, c.primary + c.primaryLength);
        weights += singleWeight(c) ? 1 : c.primaryLength;
        if (c.primaryLength != 1) positionsUncertain = true;
        break;
      case kAccented:
        if (positionsUncertain) refuse("A text key's accent position is not certain after a two-byte code.");
        primary.push_back(c.primary[0]);
        // Accents line up with weights, and 02 fills the places without one. An accented letter
        // after two plain ones gives 02 02 and its code.
        accents.resize(weights + 1, 0x02);
        accents[weights] = c.code;
        anyAccent = true;
        ++weights;
        break;
      case kIgnored: {
        if (positionsUncertain) refuse("A text key's punctuation position is not certain after a two-byte code.");
        // Position of the character among the weights, with the top bit set. After three weights
        // it is 7 + 12 = 19, stored as 80 13.
        unsigned pos = 0x8000u | static_cast<unsigned>(7 + 4 * weights);
        unprintable.push_back(static_cast<std::uint8_t>(pos >> 8));
        unprintable.push_back(static_cast<std::uint8_t>(pos));
        unprintable.push_back(0x06);
        unprintable.push_back(c.code);
        break;
      }
    }
  }
  std::vector<std::uint8_t> out = primary;
  out.push_back(0x01);
  if (anyAccent) {
    while (!accents.empty() && accents.back() == 0x02) accents.pop_back();
    out.insert(out.end(), accents.begin(), accents.end());
  }
  if (!unprintable.empty()) {
    out.insert(out.end(), {0x01, 0x01, 0x01});
    out.insert(out.end(), unprintable.begin(), unprintable.end());
  }
  out.push_back(0x00);
  // The limit counts the separators and the final 00, but not the flag byte that appendKeySegment
  // adds in front.
  if (out.size() > kMaxTextKey) refuse("A text key would be longer than 255 bytes.");
  return out;
}

void appendKeySegment(std::vector<std::uint8_t>& key, std::uint8_t type, bool ascending,
                      const Value& v) {
  if (type == format::kTypeBoolean) {
    // Never null in an index: No is FF, Yes 00.
    key.push_back(ascending ? kAscending : kDescending);
    std::uint8_t b = (!v.null && v.integer != 0) ? 0x00 : 0xFF;
    // Ascending, Yes is 7F 00 and No is 7F FF; descending, Yes is 80 FF and No is 80 00.
    key.push_back(ascending ? b : static_cast<std::uint8_t>(0xFF - b));
    return;
  }
  if (v.null) {
    key.push_back(ascending ? kNullAscending : kNullDescending);
    return;
  }
  std::vector<std::uint8_t> bytes;
  switch (type) {
    case format::kTypeByte: bytes.push_back(static_cast<std::uint8_t>(v.integer)); break;
    case format::kTypeInteger:
      // Flipping the sign bit puts negatives below positives: -1 becomes 7FFF, 0 becomes 8000 and
      // 1 becomes 8001. Long and Currency do the same at their width; Byte is unsigned and needs
      // no flip.
      appendBigEndian(bytes, static_cast<std::uint16_t>(v.integer) ^ 0x8000u, 2);
      break;
    case format::kTypeLong:
      appendBigEndian(bytes, static_cast<std::uint32_t>(v.integer) ^ 0x80000000u, 4);
      break;
    case format::kTypeCurrency:
      appendBigEndian(bytes, static_cast<std::uint64_t>(v.integer) ^ (std::uint64_t{1} << 63), 8);
      break;
    case format::kTypeSingle: {
      float f = static_cast<float>(v.real);
      std::uint32_t b;
      std::memcpy(&b, &f, sizeof b);
      appendOrderedReal(bytes, b, 4);
      break;
    }
    case format::kTypeDouble:
    case format::kTypeDateTime: {
      std::uint64_t b;
      std::memcpy(&b, &v.real, sizeof b);
      appendOrderedReal(bytes, b, 8);
      break;
    }
    case format::kTypeText:
      if (!ascending) refuse("Descending text keys are not made.");
      // Text writes its own flag and returns early, past the common ending below.
      key.push_back(kAscending);
      {
        auto t = generalLegacyText(v.text);
        key.insert(key.end(), t.begin(), t.end());
      }
      return;
    case format::kTypeBinary:
    case format::kTypeGuid:
      if (!ascending) refuse("Descending binary keys are not made.");
      appendBinary(bytes, v.bytes);
      break;
    default: refuse("A column of this type cannot be part of an index.");
  }
  key.push_back(ascending ? kAscending : kDescending);
  // Descending order inverts each value byte. Long 5 is 7F 80 00 00 05 ascending and 80 7F FF FF
  // FA descending.
  for (std::uint8_t b : bytes) key.push_back(ascending ? b : static_cast<std::uint8_t>(0xFF - b));
}

}  // namespace lorvanta::jet::create

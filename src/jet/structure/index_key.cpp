#include "jet/structure/index_key.h"

#include <algorithm>
#include <cstring>

#include "jet/base/decimal.h"
#include "jet/base/error.h"
#include "jet/base/format.h"
#include "jet/base/text.h"
#include "jet/structure/column_type.h"

namespace lorvanta::jet {

using namespace format;

namespace {

// General (legacy) codes for U+0000..U+00FF. kind: 'X' dropped, 'S' simple
// (primary bytes), 'U' ignored in the primary part (unprintable code), 'I'
// accented (primary byte + accent code).
struct Code {
  // Decides which other fields count: 'X' uses none, 'S' just the primary bytes, and extra holds
  // the accent code for 'I' but the unprintable code for 'U'.
  char kind;
  std::uint8_t primary[2];
  std::uint8_t primaryLength;
  std::uint8_t extra;
};

constexpr Code X() { return {'X', {0, 0}, 0, 0}; }
constexpr Code S(std::uint8_t a) { return {'S', {a, 0}, 1, 0}; }
constexpr Code S(std::uint8_t a, std::uint8_t b) { return {'S', {a, b}, 2, 0}; }
constexpr Code U(std::uint8_t code) { return {'U', {0, 0}, 0, code}; }
constexpr Code I(std::uint8_t a, std::uint8_t accent) { return {'I', {a, 0}, 1, accent}; }

// Indexed by the character itself, so the order of the entries matters. A and a both hold 4A,
// which is what makes keys blind to case. Other characters share weights too: B2 has the 3A of the
// digit 2, and C6 has 4A 51, the weights of A followed by E.
constexpr Code kGeneralLegacy[256] = {
    X(), U(0x03), U(0x04), U(0x05), U(0x06), U(0x07), U(0x08), U(0x09),  // 00
    U(0x0A), S(0x08, 0x03), S(0x08, 0x04), S(0x08, 0x05), S(0x08, 0x06), S(0x08, 0x07), U(0x0B), U(0x0C),
    U(0x0D), U(0x0E), U(0x0F), U(0x10), U(0x11), U(0x12), U(0x13), U(0x14),  // 10
    U(0x15), U(0x16), U(0x17), U(0x18), U(0x19), U(0x1A), U(0x1B), U(0x1C),
    S(0x07), S(0x09), S(0x0A), S(0x0C), S(0x0E), S(0x10), S(0x12), U(0x80),  // 20
    S(0x14), S(0x16), S(0x18), S(0x2C), S(0x1A), U(0x82), S(0x1C), S(0x1E),
    S(0x36), S(0x38), S(0x3A), S(0x3C), S(0x3E), S(0x40), S(0x42), S(0x44),  // 30
    S(0x46), S(0x48), S(0x20), S(0x22), S(0x2E), S(0x30), S(0x32), S(0x24),
    S(0x26), S(0x4A), S(0x4C), S(0x4D), S(0x4F), S(0x51), S(0x53), S(0x55),  // 40
    S(0x57), S(0x59), S(0x5B), S(0x5C), S(0x5E), S(0x60), S(0x62), S(0x64),
    S(0x66), S(0x68), S(0x69), S(0x6B), S(0x6D), S(0x6F), S(0x71), S(0x73),  // 50
    S(0x75), S(0x76), S(0x78), S(0x27), S(0x29), S(0x2A), S(0x2B, 0x02), S(0x2B, 0x03),
    S(0x2B, 0x07), S(0x4A), S(0x4C), S(0x4D), S(0x4F), S(0x51), S(0x53), S(0x55),  // 60
    S(0x57), S(0x59), S(0x5B), S(0x5C), S(0x5E), S(0x60), S(0x62), S(0x64),
    S(0x66), S(0x68), S(0x69), S(0x6B), S(0x6D), S(0x6F), S(0x71), S(0x73),  // 70
    S(0x75), S(0x76), S(0x78), S(0x2B, 0x09), S(0x2B, 0x0B), S(0x2B, 0x0D), S(0x2B, 0x0F), U(0x1D),
    U(0x1E), U(0x1F), U(0x20), U(0x21), U(0x22), U(0x23), U(0x24), U(0x25),  // 80
    U(0x26), U(0x27), U(0x28), U(0x29), U(0x2A), U(0x2B), U(0x2C), U(0x2D),
    U(0x2E), U(0x2F), U(0x30), U(0x31), U(0x32), U(0x33), U(0x34), U(0x35),  // 90
    U(0x36), U(0x37), U(0x38), U(0x39), U(0x3A), U(0x3B), U(0x3C), U(0x3D),
    S(0x08, 0x02), S(0x2B, 0x10), S(0x34, 0xA6), S(0x34, 0xA7), S(0x34, 0xA8), S(0x34, 0xA9), S(0x2B, 0x11), S(0x34, 0xAA),  // A0
    S(0x2B, 0x12), S(0x34, 0xAB), I(0x4A, 0x03), S(0x33, 0x05), S(0x34, 0xAC), U(0x83), S(0x34, 0xAD), S(0x2B, 0x13),
    S(0x34, 0xAE), S(0x33, 0x04), S(0x3A), S(0x3C), S(0x2B, 0x14), S(0x34, 0xAF), S(0x34, 0xB0), S(0x34, 0xB1),  // B0
    S(0x2B, 0x15), S(0x38), I(0x64, 0x03), S(0x33, 0x07), S(0x37, 0x12), S(0x37, 0x16), S(0x37, 0x1A), S(0x2B, 0x16),
    I(0x4A, 0x0F), I(0x4A, 0x0E), I(0x4A, 0x12), I(0x4A, 0x19), I(0x4A, 0x13), I(0x4A, 0x1A), S(0x4A, 0x51), I(0x4D, 0x1C),  // C0
    I(0x51, 0x0F), I(0x51, 0x0E), I(0x51, 0x12), I(0x51, 0x13), I(0x59, 0x0F), I(0x59, 0x0E), I(0x59, 0x12), I(0x59, 0x13),
    I(0x4F, 0x68), I(0x62, 0x19), I(0x64, 0x0F), I(0x64, 0x0E), I(0x64, 0x12), I(0x64, 0x19), I(0x64, 0x13), S(0x33, 0x09),  // D0
    I(0x64, 0x21), I(0x6F, 0x0F), I(0x6F, 0x0E), I(0x6F, 0x12), I(0x6F, 0x13), I(0x76, 0x0E), S(0x6D, 0x57), S(0x6B, 0x6B),
    I(0x4A, 0x0F), I(0x4A, 0x0E), I(0x4A, 0x12), I(0x4A, 0x19), I(0x4A, 0x13), I(0x4A, 0x1A), S(0x4A, 0x51), I(0x4D, 0x1C),  // E0
    I(0x51, 0x0F), I(0x51, 0x0E), I(0x51, 0x12), I(0x51, 0x13), I(0x59, 0x0F), I(0x59, 0x0E), I(0x59, 0x12), I(0x59, 0x13),
    I(0x4F, 0x68), I(0x62, 0x19), I(0x64, 0x0F), I(0x64, 0x0E), I(0x64, 0x12), I(0x64, 0x19), I(0x64, 0x13), S(0x33, 0x0A),  // F0
    I(0x64, 0x21), I(0x6F, 0x0F), I(0x6F, 0x0E), I(0x6F, 0x12), I(0x6F, 0x13), I(0x76, 0x0E), S(0x6D, 0x57), I(0x76, 0x13),
};

// Two-byte weights start with one of these; every other byte is one weight.
constexpr bool twoByteLead(std::uint8_t b) { return b == 0x08 || b == 0x2B || b == 0x33 || b == 0x34 || b == 0x37; }

// Æ, Þ, ß, æ, þ: two one-byte weights, the only simple codes with two.
constexpr bool expands(const Code& c) { return c.kind == 'S' && c.primaryLength == 2 && !twoByteLead(c.primary[0]); }

// Each code's count of weights (positions), counted once: a key is made for
// every row a check reads.
struct WeightCounts {
  std::uint8_t count[256] = {};
  constexpr WeightCounts() {
    for (std::size_t ch = 0; ch < 256; ++ch) {
      const Code& c = kGeneralLegacy[ch];
      for (std::size_t i = 0; i < c.primaryLength; ++count[ch]) i += twoByteLead(c.primary[i]) ? 2 : 1;
    }
  }
};
constexpr WeightCounts kWeightCounts;

std::size_t weightCount(char16_t ch, Expansions expansions) {
  if (expansions == Expansions::OnePosition && expands(kGeneralLegacy[ch])) return 1;
  return kWeightCounts.count[ch];
}

// Most significant byte first, so that comparing bytes compares numbers. Bits above the requested
// width are dropped.
void appendBigEndian(KeyBytes& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A key's parts on the stack: a key is made for every row a check reads, and
// 255 characters give at most 510 weights and 1,020 bytes of unprintable codes.
class KeyPart {
 public:
  void push_back(std::uint8_t b) { bytes_[size_++] = b; }
  void append(const std::uint8_t* from, std::size_t n) {
    std::copy_n(from, n, bytes_ + size_);
    size_ += n;
  }
  void pop_back() { --size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t back() const { return bytes_[size_ - 1]; }
  const std::uint8_t* begin() const { return bytes_; }
  const std::uint8_t* end() const { return bytes_ + size_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t bytes_[1024];
  std::size_t size_ = 0;
};

// Bytes before `from`, such as the flag byte, keep their value.
void invert(KeyBytes& b, std::size_t from) {
  for (std::size_t i = from; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(~b[i]);
}

}  // namespace

bool hasExpandingLetter(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t ch) { return ch <= 0xFF && expands(kGeneralLegacy[ch]); });
}

bool encodeGeneralText(std::u16string_view text, bool ascending, KeyBytes& out, Expansions expansions) {
  if (text.size() > 255) text = text.substr(0, 255);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  KeyPart primary, extra, unprintable;
  bool hasExtra = false;
  std::size_t extraPositions = 0, positions = 0;
  for (char16_t ch : text) {
    if (ch > 0xFF) return false;
    const Code& c = kGeneralLegacy[ch];
    switch (c.kind) {
      case 'X': break;
      case 'S':
        primary.append(c.primary, c.primaryLength);
        positions += weightCount(ch, expansions);
        break;
      case 'I': {
        std::size_t at = positions;
        primary.append(c.primary, c.primaryLength);
        positions += weightCount(ch, expansions);
        hasExtra = true;
        while (extraPositions < at) { extra.push_back(0x02); ++extraPositions; }
        extra.push_back(c.extra);
        extraPositions += weightCount(ch, expansions);
        break;
      }
      case 'U': {
        std::size_t at = hasExtra ? extra.size() + (positions - extraPositions) : positions;
        std::uint32_t code = (7 + 4 * static_cast<std::uint32_t>(at)) | 0x8000;
        unprintable.push_back(static_cast<std::uint8_t>(code >> 8));
        unprintable.push_back(static_cast<std::uint8_t>(code));
        unprintable.push_back(0x06);
        unprintable.push_back(c.extra);
        break;
      }
    }
  }
  std::size_t start = out.size();
  out.insert(out.end(), primary.begin(), primary.end());
  out.push_back(0x01);
  if (hasExtra) {
    while (!extra.empty() && extra.back() <= 0x02) extra.pop_back();
    out.insert(out.end(), extra.begin(), extra.end());
  }
  if (!unprintable.empty()) {
    out.insert(out.end(), {0x01, 0x01, 0x01});
    out.insert(out.end(), unprintable.begin(), unprintable.end());
  }
  if (!ascending) {
    out.push_back(0x00);
    invert(out, start);
  }
  out.push_back(0x00);
  return true;
}

// The direction has no influence on the answer. The sort order matters for text alone, since
// kGeneralLegacy holds the weights of just one order.
bool keyEncodable(const Column& c, bool) {
  const ColumnTypeInfo* t = columnTypeInfo(c.type);
  if (!t || !t->keyed) return false;
  return t->kind != ValueKind::Text || (c.sortOrderLcid == kGeneralSortLcid && c.sortOrderVersion == 0);
}

namespace {

// Sign bit flipped for positive numbers, every bit for negative ones, so that
// the bytes sort as the numbers do.
void appendFloat(KeyBytes& out, int width, double real) {
  std::uint64_t bits;
  if (width == 4) {
    // A four-byte key needs the bit pattern of a float, so the double is narrowed first.
    const float f = static_cast<float>(real);
    std::uint32_t b32;
    std::memcpy(&b32, &f, 4);
    bits = b32;
  } else {
    std::memcpy(&bits, &real, 8);
  }
  const std::uint64_t sign = 1ull << (8 * width - 1);
  const std::uint64_t mask = width == 8 ? ~0ull : 0xFFFFFFFFull;
  // In four bytes 1.0 goes from 3F800000 to BF800000, -1.0 from BF800000 to 407FFFFF and -2.0 from
  // C0000000 to 3FFFFFFF, which sorts as -2, -1, 1.
  bits = (bits & sign) ? (~bits & mask) : (bits | sign);
  appendBigEndian(out, bits, width);
}

// Groups of 8 bytes, each followed by 09 while more follow; the last group
// zero-padded and followed by its count of real bytes. Descending inverts
// everything but the 09 markers.
void appendBinary(KeyBytes& out, std::span<const std::uint8_t> data, bool ascending) {
  std::size_t at = 0;
  // Exactly 8 remaining bytes form a last group with count 08. Ten bytes give 8 bytes and 09, then
  // 2 bytes, six 00 and 02. Since 09 exceeds the counts, ascending a longer value follows the
  // shorter one it extends.
  while (data.size() - at > 8) {
    for (std::size_t k = 0; k < 8; ++k) out.push_back(ascending ? data[at + k] : static_cast<std::uint8_t>(~data[at + k]));
    out.push_back(0x09);
    at += 8;
  }
  // True just for empty data, since the loop leaves 1 to 8 bytes of anything else.
  if (data.size() == at) return;
  const std::size_t start = out.size();
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
  out.resize(start + 8, 0x00);
  out.push_back(static_cast<std::uint8_t>(data.size() - at));
  // Covers the last group with its padding and count; earlier groups were inverted as they were
  // written.
  if (!ascending) invert(out, start);
}

// A GUID as written out ({00112233-4455-...}): the row keeps the first three
// groups little-endian.
std::vector<std::uint8_t> guidInTextOrder(const std::vector<std::uint8_t>& row) {
  // The swaps undo themselves, so decodeSegment uses this for the way back. Callers must make sure
  // of the size first; both check for 16 bytes.
  std::vector<std::uint8_t> g = row;
  std::swap(g[0], g[3]);
  std::swap(g[1], g[2]);
  std::swap(g[4], g[5]);
  std::swap(g[6], g[7]);
  return g;
}

// Jet 4 orders decimals by a sign byte (FF positive, 00 negative) over the
// magnitude, inverted when negative; descending inverts positive values only,
// which leaves negatives ahead of positives (Jet 4's own ordering, kept).
void appendDecimal(KeyBytes& out, const Column& c, const Value& v, bool ascending) {
  const Decimal d = decimalFromRow(v.bytes, c.scale);
  // A zero with its sign flag set is treated as positive, so zero has one key per direction.
  const bool negative = d.negative && d.magnitude != 0;
  KeyBytes b{0x00};
  const auto magnitude = decimalMagnitudeBigEndian(d);
  b.insert(b.end(), magnitude.begin(), magnitude.end());
  // True for negatives ascending and positives descending. Ascending, magnitude 1 with a minus
  // ends in FE and magnitude 2 in FD, so -2 precedes -1. The sign byte is inverted too, but is
  // overwritten next.
  if (negative == ascending) invert(b, 0);
  b[0] = negative ? 0x00 : 0xFF;
  out.insert(out.end(), b.begin(), b.end());
}

}  // namespace

KeyBytes encodeSegment(const Column& c, const Value& v, bool ascending, Expansions expansions) {
  KeyBytes out;
  appendSegment(out, c, v, ascending, expansions);
  return out;
}

void appendSegment(KeyBytes& out, const Column& c, const Value& v, bool ascending, Expansions expansions) {
  if (!keyEncodable(c, ascending)) {
    throwError(ErrorKind::Unsupported, "Index keys of column '" +
                                           std::string(c.name.begin(), c.name.end()) +
                                           "' cannot be encoded (type or sort order).");
  }
  const ColumnTypeInfo& t = *columnTypeInfo(c.type);
  if (v.null && t.kind != ValueKind::YesNo) {
    out.push_back(ascending ? 0x00 : 0xFF);
    return;
  }
  const std::size_t flag = out.size();
  out.push_back(ascending ? 0x7F : 0x80);
  const int width = t.fixedWidth;
  switch (t.kind) {
    case ValueKind::YesNo: out.push_back(!v.null && v.integer ? 0x00 : 0xFF); break;
    case ValueKind::Unsigned: appendBigEndian(out, static_cast<std::uint64_t>(v.integer), width); break;
    case ValueKind::Signed: case ValueKind::Money: {
      // Two's complement with the sign bit flipped sorts as the numbers do.
      const std::uint64_t sign = 1ull << (8 * width - 1);
      appendBigEndian(out, static_cast<std::uint64_t>(v.integer) ^ sign, width);
      break;
    }
    case ValueKind::Float: case ValueKind::Date: appendFloat(out, width, v.real); break;
    case ValueKind::Decimal:
      if (v.bytes.size() != kDecimalBytes) throwError(ErrorKind::Unsupported, "A Decimal value has 17 bytes.");
      appendDecimal(out, c, v, ascending);
      return;
    case ValueKind::Guid:
      if (v.bytes.size() != 16) throwError(ErrorKind::Unsupported, "A Replication ID has 16 bytes.");
      appendBinary(out, guidInTextOrder(v.bytes), ascending);
      return;
    case ValueKind::Binary:
      if (v.bytes.empty()) throwError(ErrorKind::Unsupported, "The key of a zero-length binary value is not known.");
      appendBinary(out, v.bytes, ascending);
      return;
    case ValueKind::Text:
      if (!encodeGeneralText(v.text, ascending, out, expansions)) {
        throwError(ErrorKind::Unsupported,
                   "A text value holds a character outside the General sort order's known table.");
      }
      return;
    case ValueKind::Object: break;  // not keyed (keyEncodable)
  }
  if (!ascending) invert(out, flag + 1);
}

namespace {

// More than 8 bytes would lose the leading ones.
std::uint64_t readBigEndian(std::span<const std::uint8_t> b) {
  std::uint64_t v = 0;
  for (std::uint8_t x : b) v = (v << 8) | x;
  return v;
}

// The data of a binary segment, and the bytes it takes.
std::optional<std::pair<std::vector<std::uint8_t>, std::size_t>> readBinary(std::span<const std::uint8_t> b,
                                                                           bool ascending) {
  std::vector<std::uint8_t> data;
  for (std::size_t at = 0; at + 9 <= b.size(); at += 9) {
    std::uint8_t group[9];
    // Descending keys keep the marker 09 as it is but invert data and count. The two cannot be
    // confused, since counts 1 to 8 are stored as FE to F7.
    for (int k = 0; k < 9; ++k) group[k] = ascending || (k == 8 && b[at + 8] == 0x09) ? b[at + k] : static_cast<std::uint8_t>(~b[at + k]);
    if (group[8] == 0x09) {
      data.insert(data.end(), group, group + 8);
      continue;
    }
    if (group[8] < 1 || group[8] > 8) return std::nullopt;
    // Drops the zero padding from the data, while the returned length counts whole groups: 10
    // bytes of data take 18.
    data.insert(data.end(), group, group + group[8]);
    return std::make_pair(data, at + 9);
  }
  return std::nullopt;
}

}  // namespace

// Reads one segment from the front of key and ignores what follows it; length tells where that
// begins. The direction must be the one used for encoding, as the flag bytes differ.
std::optional<DecodedSegment> decodeSegment(const Column& c, std::span<const std::uint8_t> key, bool ascending) {
  const ColumnTypeInfo* t = columnTypeInfo(c.type);
  if (key.empty() || !t || !t->keyed) return std::nullopt;
  DecodedSegment out;
  Value v;
  v.type = c.type;
  // Yes/No has no null flag, so such a first byte fails the flag test below. The value returned
  // here is still null, because v.null is cleared further down.
  if (t->kind != ValueKind::YesNo && key[0] == (ascending ? 0x00 : 0xFF)) {
    out.length = 1;
    out.value = v;
    return out;
  }
  if (key[0] != (ascending ? 0x7F : 0x80)) return std::nullopt;
  KeyBytes b(key.begin() + 1, key.end());
  // At least 1, which keeps the shifts by 8 * width - 1 valid.
  const auto width = static_cast<std::size_t>(std::max(t->fixedWidth, 1));
  auto plain = [&](std::size_t n) {
    KeyBytes p(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    if (!ascending) invert(p, 0);
    return p;
  };
  const bool fixed = t->kind != ValueKind::Text && t->kind != ValueKind::Binary && t->kind != ValueKind::Guid;
  // plain() and the Decimal case do not check the length themselves, so this test must come before
  // them.
  if (fixed && b.size() < (t->kind == ValueKind::Decimal ? kDecimalBytes : width)) return std::nullopt;
  v.null = false;
  out.length = 1 + width;
  switch (t->kind) {
    case ValueKind::YesNo: v.integer = plain(1)[0] == 0x00 ? 1 : 0; break;
    case ValueKind::Unsigned: v.integer = static_cast<std::int64_t>(readBigEndian(plain(width))); break;
    case ValueKind::Signed: case ValueKind::Money: {
      const std::uint64_t raw = readBigEndian(plain(width)) ^ (1ull << (8 * width - 1));
      // Shifting up and back copies the sign into the unused upper bits. Key bytes 7F FF become
      // FFFF, and 48 bits each way give -1.
      const int unused = static_cast<int>(64 - 8 * width);
      v.integer = static_cast<std::int64_t>(raw << unused) >> unused;
      break;
    }
    case ValueKind::Float: case ValueKind::Date: {
      const std::uint64_t sign = 1ull << (8 * width - 1);
      const std::uint64_t mask = width == 8 ? ~0ull : 0xFFFFFFFFull;
      std::uint64_t bits = readBigEndian(plain(width));
      // The test is the reverse of appendFloat's, as a set top bit in a key means positive:
      // BF800000 gives back 3F800000, which is 1.0.
      bits = (bits & sign) ? (bits ^ sign) : (~bits & mask);
      if (width == 4) {
        float f;
        const auto b32 = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b32, 4);
        v.real = f;
      } else {
        std::memcpy(&v.real, &bits, 8);
      }
      break;
    }
    case ValueKind::Decimal: {
      KeyBytes d(b.begin(), b.begin() + kDecimalBytes);
      const bool negative = d[0] == 0x00;
      // The same condition as in appendDecimal, but from 1, so the sign byte stays out of it.
      if (negative == ascending) invert(d, 1);
      Decimal value;
      value.negative = negative;
      value.scale = c.scale;
      for (std::size_t k = 1; k < kDecimalBytes; ++k) value.magnitude = (value.magnitude << 8) | d[k];
      v.bytes = decimalToRow(value);
      v.scale = c.scale;
      break;
    }
    case ValueKind::Guid: case ValueKind::Binary: {
      auto data = readBinary(b, ascending);
      const bool guid = t->kind == ValueKind::Guid;
      if (!data || (guid && data->first.size() != 16)) return std::nullopt;
      v.bytes = guid ? guidInTextOrder(data->first) : data->first;
      out.length = 1 + data->second;
      break;
    }
    case ValueKind::Text: {
      // Both orders end at their first 00 (descending bytes are inverted codes, never 00).
      const auto end = std::find(b.begin(), b.end(), std::uint8_t{0x00});
      if (end == b.end()) return std::nullopt;
      // The 2 stands for the flag byte and the terminator: in 7F 4A 4C 01 00 the end is at index 3
      // of b, so the length is 5. Returning here leaves value unset.
      out.length = 2 + static_cast<std::size_t>(end - b.begin());
      return out;
    }
    case ValueKind::Object: return std::nullopt;
  }
  out.value = v;
  return out;
}

bool jetTextEqual(std::u16string_view a, std::u16string_view b) {
  KeyBytes ka, kb;
  // One character above U+00FF in either text sends both to the name comparison below.
  if (encodeGeneralText(a, true, ka) && encodeGeneralText(b, true, kb)) return ka == kb;
  while (!a.empty() && a.back() == u' ') a.remove_suffix(1);
  while (!b.empty() && b.back() == u' ') b.remove_suffix(1);
  return sameName(a, b);
}

}  // namespace lorvanta::jet

/*
 * Turns decimal text into a sign and a scaled integer, and moves that integer between row bytes,
 * key bytes, doubles and text. parseDecimal rounds on the digit characters, so no binary fraction
 * takes part. The row reader and writer mirror each other's byte order. The row bytes hold no
 * scale, so the caller passes the column's scale when reading.
 */
#include "jet/base/decimal.h"

#include <cmath>

namespace lorvanta::jet {

namespace {

using U128 = unsigned __int128;

constexpr int kMaxDigits = 28;  // Jet's largest precision

// Zero has 0 digits here, so it fits any precision, even 0.
int digitCount(U128 v) {
  int n = 0;
  for (; v != 0; v /= 10) ++n;
  return n;
}

U128 powerOfTen(int n) {
  U128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

}  // namespace

// Collects the digits without the point, then works out how many places to append or drop.
// "-12.345" at scale 2 gives digits 12345, fraction 3 and shift -1; 1234 is kept, and the dropped
// 5 is a tie that stays on the even 1234, hence -12.34.
std::optional<Decimal> parseDecimal(std::string_view s, int precision, int scale) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  Decimal d;
  d.scale = scale;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    d.negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::string digits;
  int pointAt = -1;
  std::size_t i = 0;
  for (; i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      if (pointAt >= 0) return std::nullopt;
      pointAt = static_cast<int>(digits.size());
    } else {
      digits.push_back(s[i]);
    }
  }
  if (digits.empty()) return std::nullopt;
  int exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negativeExponent = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
      exponent = exponent * 10 + (s[i] - '0');
      // Stopping at 100 keeps a long run of exponent digits from overflowing the int.
      if (exponent > 100) return std::nullopt;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;
  // digits x 10^(exponent - fraction digits), wanted at `scale` decimals.
  const int fraction = pointAt < 0 ? 0 : static_cast<int>(digits.size()) - pointAt;
  int shift = scale + exponent - fraction;
  while (digits.size() > 1 && digits.front() == '0') digits.erase(digits.begin());
  // Limits the scaled number to 29 digits, which 128 bits can hold, before any arithmetic. The
  // extra digit is left for the exact check after rounding.
  if (static_cast<int>(digits.size()) + shift > kMaxDigits + 1) return std::nullopt;
  U128 value = 0;
  int dropped = shift < 0 ? -shift : 0;
  std::size_t keep = dropped >= static_cast<int>(digits.size()) ? 0 : digits.size() - static_cast<std::size_t>(dropped);
  for (std::size_t k = 0; k < keep; ++k) value = value * 10 + static_cast<unsigned>(digits[k] - '0');
  if (dropped > 0) {
    // Round half to even on the dropped digits.
    // The first dropped digit is an implied 0 when every digit is dropped and more.
    const bool past = static_cast<std::size_t>(dropped) > digits.size();
    // "0.06" at scale 0 leaves the digit 6 with two places dropped. The first dropped place is the
    // 0 before it, so the value stays 0 instead of rounding up to 1.
    const char first = past ? '0' : digits[keep];
    bool restNonZero = false;
    for (std::size_t k = past ? 0 : keep + 1; k < digits.size(); ++k) restNonZero = restNonZero || digits[k] != '0';
    if (first > '5' || (first == '5' && (restNonZero || (value % 2) == 1))) ++value;
  } else {
    value *= powerOfTen(shift);
  }
  // Must follow the rounding, which can add a digit: "9.99" at precision 2, scale 1 becomes 100
  // and is refused.
  if (digitCount(value) > precision || digitCount(value) > kMaxDigits) return std::nullopt;
  d.magnitude = value;
  if (value == 0) d.negative = false;
  return d;
}

Decimal decimalFromRow(const std::vector<std::uint8_t>& b, int scale) {
  Decimal d;
  d.scale = scale;
  // Too few bytes give zero at the column's scale, not an error.
  if (b.size() < kDecimalBytes) return d;
  d.negative = (b[0] & 0x80) != 0;
  for (int word = 0; word < 4; ++word) {
    // Each word is read from its last byte back, so magnitude 1 comes from byte 13.
    for (int k = 3; k >= 0; --k) d.magnitude = (d.magnitude << 8) | b[1 + 4 * word + k];
  }
  return d;
}

std::vector<std::uint8_t> decimalToRow(const Decimal& d) {
  std::vector<std::uint8_t> b(kDecimalBytes, 0);
  b[0] = d.negative ? 0x80 : 0x00;
  for (int word = 0; word < 4; ++word) {
    const auto w = static_cast<std::uint32_t>(d.magnitude >> (32 * (3 - word)));
    for (int k = 0; k < 4; ++k) b[1 + 4 * word + k] = static_cast<std::uint8_t>(w >> (8 * k));
  }
  return b;
}

std::vector<std::uint8_t> decimalMagnitudeBigEndian(const Decimal& d) {
  std::vector<std::uint8_t> b(16);
  for (int i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(d.magnitude >> (8 * (15 - i)));
  return b;
}

double decimalToDouble(const Decimal& d) {
  const double v = static_cast<double>(d.magnitude) / std::pow(10.0, d.scale);
  return d.negative ? -v : v;
}

// Pads with zeros until one digit stands before the point: magnitude 5 at scale 2 becomes "005",
// then "0.05".
std::string formatDecimal(const Decimal& d) {
  std::string digits;
  for (U128 v = d.magnitude; v != 0; v /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
  while (static_cast<int>(digits.size()) <= d.scale) digits.insert(digits.begin(), '0');
  if (d.scale > 0) digits.insert(digits.end() - d.scale, '.');
  return (d.negative && d.magnitude != 0 ? "-" : "") + digits;
}

}  // namespace lorvanta::jet

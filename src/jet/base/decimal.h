// Decimal (Numeric) values: a sign, a 96-bit unscaled integer kept in 128
// bits, and the column's scale. In a row: 17 bytes, the sign byte (0x80 when
// negative) then four little-endian 32-bit words, most significant first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lorvanta::jet {

struct Decimal {
  bool negative = false;
  unsigned __int128 magnitude = 0;  // the value times 10^scale
  int scale = 0;
};

inline constexpr std::size_t kDecimalBytes = 17;

// Text such as "-12.5", "1e3" or "  7 " at `scale` decimals (rounded half to
// even); nothing when it is no number or needs more than `precision` digits.
std::optional<Decimal> parseDecimal(std::string_view text, int precision, int scale);

Decimal decimalFromRow(const std::vector<std::uint8_t>& bytes, int scale);
std::vector<std::uint8_t> decimalToRow(const Decimal& d);

// The 16 magnitude bytes, most significant first (as index keys hold them).
std::vector<std::uint8_t> decimalMagnitudeBigEndian(const Decimal& d);

double decimalToDouble(const Decimal& d);
std::string formatDecimal(const Decimal& d);  // "-12.50" with `scale` decimals

}  // namespace lorvanta::jet

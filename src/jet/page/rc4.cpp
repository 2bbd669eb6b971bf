/*
 * Shuffles a 256-byte table by the key, then XORs each data byte with one drawn from the
 * still-changing table.
 */
#include "jet/page/rc4.h"

#include <utility>

namespace lorvanta::jet {

void rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // A shorter key repeats; its length is the divisor, so it must not be zero.
    j = static_cast<std::uint8_t>(j + s[i] + key[static_cast<std::size_t>(i) % key.size()]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t a = 0;
  j = 0;
  for (auto& byte : data) {
    a = static_cast<std::uint8_t>(a + 1);
    j = static_cast<std::uint8_t>(j + s[a]);
    std::swap(s[a], s[j]);
    byte ^= s[static_cast<std::uint8_t>(s[a] + s[j])];
  }
}

}  // namespace lorvanta::jet

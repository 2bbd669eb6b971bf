/*
 * Runs a page buffer through RC4 in place, so the same call encodes and decodes: RC4 XORs the
 * bytes with a keystream, and a second pass cancels the first.
 */
#include "jet/page/page_encoding.h"

#include <array>

#include "jet/page/rc4.h"

namespace lorvanta::jet {

void PageEncoding::apply(std::uint32_t page, std::span<std::uint8_t> bytes) const {
  if (key_ == 0 || page == 0) return;
  const std::uint32_t pageKey = key_ ^ page;
  const std::array<std::uint8_t, 4> key = {
      static_cast<std::uint8_t>(pageKey), static_cast<std::uint8_t>(pageKey >> 8),
      static_cast<std::uint8_t>(pageKey >> 16), static_cast<std::uint8_t>(pageKey >> 24)};
  rc4Apply(key, bytes);
}

}  // namespace lorvanta::jet

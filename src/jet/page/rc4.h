// RC4, the stream cipher of Jet 4's header mask and page encoding. Encoding
// and decoding are the same operation.
#pragma once

#include <cstdint>
#include <span>

namespace lorvanta::jet {

// XORs `data` in place with the key stream of `key` (1 to 256 bytes).
void rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

}  // namespace lorvanta::jet

// Jet 4's page encoding ("Encode Database"): with a non-zero database key in
// the header, every page from 1 on is RC4-encoded as a whole, keyed with the
// four little-endian bytes of (database key XOR page number). Page 0 never
// is. Key 0: pages are plain. The pager applies it to every page it reads and
// writes; above the page layer pages are always decoded.
#pragma once

#include <cstdint>
#include <span>

namespace lorvanta::jet {

class PageEncoding {
 public:
  explicit PageEncoding(std::uint32_t databaseKey = 0) : key_(databaseKey) {}
  bool encoded() const { return key_ != 0; }
  std::uint32_t databaseKey() const { return key_; }
  // Encodes a decoded page, or decodes an encoded one, in place.
  void apply(std::uint32_t page, std::span<std::uint8_t> bytes) const;

 private:
  std::uint32_t key_;
};

}  // namespace lorvanta::jet

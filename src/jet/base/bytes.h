// Little-endian byte access: bounds-checked reads over a span of bytes (a read
// outside the span reports the structure as damaged, with the page and
// offset), and plain gets and puts where the caller has checked the size.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "jet/base/error.h"

namespace lorvanta::jet {

// Owns nothing: the bytes and the what text must outlive the view and its sub-views. Values are
// put together byte by byte after need() has passed, so neither alignment nor the host's byte
// order matters.
class ByteView {
 public:
  // page: the page reported in errors; base: offset of data[0] within that page.
  ByteView(std::span<const std::uint8_t> data, std::uint32_t page, std::size_t base = 0,
           const char* what = "structure")
      : data_(data), page_(page), base_(base), what_(what) {}

  std::size_t size() const { return data_.size(); }
  std::uint32_t page() const { return page_; }
  std::size_t base() const { return base_; }
  std::span<const std::uint8_t> span() const { return data_; }

  // Subtracting only after the first test avoids the wrap that offset + length could suffer. In 10
  // bytes, offset 8 with length 3 fails since 3 > 2, while offset 10 with length 0 fits.
  bool fits(std::size_t offset, std::size_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  // Called for every value read: the check stays inline, the report out of line.
  void need(std::size_t offset, std::size_t length) const {
    if (!fits(offset, length)) [[unlikely]] outside(offset, length);
  }
  std::uint8_t u8(std::size_t o) const { need(o, 1); return data_[o]; }
  std::uint16_t u16(std::size_t o) const {
    need(o, 2);
    return static_cast<std::uint16_t>(data_[o] | (data_[o + 1] << 8));
  }
  // Same bits read as signed: FF FF is 65535 from u16 and -1 here.
  std::int16_t i16(std::size_t o) const { return static_cast<std::int16_t>(u16(o)); }
  std::uint32_t u24(std::size_t o) const {
    need(o, 3);
    return data_[o] | (data_[o + 1] << 8) | (static_cast<std::uint32_t>(data_[o + 2]) << 16);
  }
  // The top byte is widened to unsigned before its shift, as it could otherwise reach the sign bit
  // of int.
  std::uint32_t u32(std::size_t o) const {
    need(o, 4);
    return data_[o] | (data_[o + 1] << 8) | (data_[o + 2] << 16) |
           (static_cast<std::uint32_t>(data_[o + 3]) << 24);
  }
  std::int32_t i32(std::size_t o) const { return static_cast<std::int32_t>(u32(o)); }
  // Checking all 8 bytes first makes an error report the whole value rather than one half.
  std::uint64_t u64(std::size_t o) const {
    need(o, 8);
    return static_cast<std::uint64_t>(u32(o)) | (static_cast<std::uint64_t>(u32(o + 4)) << 32);
  }
  // memcpy carries the bit pattern over unchanged; a pointer cast would break the aliasing rules.
  double f64(std::size_t o) const {
    std::uint64_t bits = u64(o);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  float f32(std::size_t o) const {
    std::uint32_t bits = u32(o);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // The base moves along, so errors in nested views still give offsets within the page: sub(20, 8)
  // of a view with base 100 has base 120, and a bad read at 6 reports 126.
  ByteView sub(std::size_t offset, std::size_t length, const char* what = nullptr) const {
    need(offset, length);
    return ByteView(data_.subspan(offset, length), page_, base_ + offset, what ? what : what_);
  }

 private:
  [[noreturn, gnu::cold, gnu::noinline]] void outside(std::size_t offset, std::size_t length) const {
    throwCorrupt(std::string(what_) + ": " + std::to_string(length) + " bytes at " +
                     std::to_string(offset) + " lie outside its " + std::to_string(data_.size()) +
                     " bytes",
                 page_, base_ + offset);
  }

  std::span<const std::uint8_t> data_;
  std::uint32_t page_;
  std::size_t base_;
  const char* what_;
};

inline void putU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU24(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putF64(std::uint8_t* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  putU64(p, bits);
}
inline std::uint16_t getU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// One load where the machine is little-endian, as the file is: these are read
// for every row and entry of a whole-file check.
template <class T>
inline T getLittleEndian(const std::uint8_t* p) {
  T v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = static_cast<int>(sizeof v) - 1; i >= 0; --i) v = static_cast<T>((v << 8) | p[i]);
  }
  return v;
}
inline std::uint32_t getU32(const std::uint8_t* p) { return getLittleEndian<std::uint32_t>(p); }
inline std::uint64_t getU64(const std::uint8_t* p) { return getLittleEndian<std::uint64_t>(p); }

}  // namespace lorvanta::jet

#include "jet/structure/header.h"

#include <cmath>
#include <cstring>

#include "jet/base/bytes.h"
#include "jet/page/rc4.h"

namespace lorvanta::jet {

PageData unmaskHeader(const PageData& page0) {
  PageData clear = page0;
  rc4Apply(format::kHeaderRc4Key,
           std::span(clear).subspan(format::kHeaderMaskStart, format::kHeaderMaskLength));
  return clear;
}

namespace {

// The mask is the little-endian i32 of the creation date's day number.
std::array<std::uint8_t, 4> dateMask(const PageData& clear) {
  double date = ByteView(clear, 0).f64(format::kHeaderCreationDate);
  std::int32_t day = 0;
  // Converting a NaN or an out-of-range double to an integer is undefined in C++, so such dates
  // keep day 0, a mask that changes nothing. A date of 38000.75 gives day 38000, or 0x9470, and
  // the mask bytes 70 94 00 00.
  if (std::isfinite(date) && date > -2147483648.0 && date < 2147483648.0) {
    day = static_cast<std::int32_t>(date);  // truncates toward zero, as Jet does
  }
  std::array<std::uint8_t, 4> mask{};
  putU32(mask.data(), static_cast<std::uint32_t>(day));
  return mask;
}

}  // namespace

std::u16string storedPassword(const PageData& clear) {
  auto mask = dateMask(clear);
  std::u16string password;
  // The 4-byte mask repeats every two characters. With the mask 70 94 00 00, a leading 'A' is
  // stored as 31 94 and comes back as 0x0041. A zero unit ends the password, but one that fills
  // the field has no terminator and ends with the loop.
  for (std::size_t i = 0; i + 1 < format::kHeaderPasswordLength; i += 2) {
    std::size_t at = format::kHeaderPassword + i;
    auto lo = static_cast<std::uint8_t>(clear[at] ^ mask[i % 4]);
    auto hi = static_cast<std::uint8_t>(clear[at + 1] ^ mask[(i + 1) % 4]);
    char16_t unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == 0) break;
    password.push_back(unit);
  }
  return password;
}

// The creation date must already be in place, since a later change to it would make the password
// unreadable. The whole field is written, with masked zeros after the text, so nothing of a longer
// old password remains. Characters beyond the field are not stored.
void storePassword(PageData& clear, const std::u16string& password) {
  auto mask = dateMask(clear);
  for (std::size_t i = 0; i < format::kHeaderPasswordLength; ++i) {
    std::uint8_t plain = 0;
    if (i / 2 < password.size()) plain = static_cast<std::uint8_t>(password[i / 2] >> (8 * (i % 2)));
    clear[format::kHeaderPassword + i] = plain ^ mask[i % 4];
  }
}

DatabaseHeader readHeader(const PageData& page0) {
  ByteView raw(page0, 0, 0, "database header");
  static const char kJet[] = "Standard Jet DB";
  static const char kAce[] = "Standard ACE DB";
  const char* name = reinterpret_cast<const char*>(page0.data() + format::kHeaderEngineName);
  bool jetName = std::memcmp(name, kJet, sizeof kJet) == 0;
  bool aceName = std::memcmp(name, kAce, sizeof kAce) == 0;
  if (raw.u8(0) != format::kPageHeader || raw.u8(1) != 0x01 || (!jetName && !aceName)) {
    throwError(ErrorKind::NotJet4, "The file is not a Jet database (its header is not one).");
  }
  std::uint8_t version = raw.u8(format::kHeaderVersion);
  if (aceName || version >= 0x02) {
    throwError(ErrorKind::NotJet4,
               "The file is an Access 2007 or later (ACE) database; only Jet 4 (Access "
               "2000-2003) databases are supported.");
  }
  if (version == format::kVersionJet3) {
    throwError(ErrorKind::NotJet4,
               "The file is a Jet 3 (Access 97) database; only Jet 4 (Access 2000-2003) "
               "databases are supported.");
  }
  PageData clear = unmaskHeader(page0);
  ByteView h(clear, 0, 0, "database header");
  DatabaseHeader header;
  header.version = version;
  header.codePage = h.u16(format::kHeaderCodePage);
  header.databaseKey = h.u32(format::kHeaderDatabaseKey);
  header.sortOrderLcid = h.u16(format::kHeaderSortOrder);
  header.sortOrderVersion = h.u8(format::kHeaderSortVersion);
  header.creationDate = h.f64(format::kHeaderCreationDate);
  header.hasPassword = !storedPassword(clear).empty();
  return header;
}

void checkPassword(const PageData& page0, const std::u16string& password) {
  std::u16string stored = storedPassword(unmaskHeader(page0));
  // The comparison is exact, case included. With no password stored, any argument is accepted.
  if (!stored.empty() && stored != password) {
    throwError(ErrorKind::WrongPassword, "Not a valid password.");
  }
}

}  // namespace lorvanta::jet

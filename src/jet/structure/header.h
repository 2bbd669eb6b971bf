// Page 0: what kind of file this is, its sort order, and its password.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "jet/page/pager.h"

namespace lorvanta::jet {

struct DatabaseHeader {
  std::uint8_t version = 0;
  std::uint16_t codePage = 0;
  std::uint32_t databaseKey = 0;  // non-zero: pages from 1 on are encoded (page_encoding.h)
  std::uint16_t sortOrderLcid = 0;
  std::uint8_t sortOrderVersion = 0;
  double creationDate = 0;
  bool hasPassword = false;
  // Writing is allowed only in the General (legacy) sort order.
  bool generalLegacySortOrder() const {
    return sortOrderLcid == format::kGeneralSortLcid && sortOrderVersion == 0;
  }
};

// Page 0 with its masked region in clear.
PageData unmaskHeader(const PageData& page0);

// Accepts only a Jet 4 file, plain or encoded; throws JetError(NotJet4)
// saying what the file is instead.
DatabaseHeader readHeader(const PageData& page0);

// Jet's check: no stored password opens with any password; otherwise the given
// one must match exactly (case-sensitive). Throws JetError(WrongPassword).
void checkPassword(const PageData& page0, const std::u16string& password);

// The stored password (never shown or logged).
std::u16string storedPassword(const PageData& clearPage0);

// Stores the password (at most 20 characters) into page 0 in clear, masked
// with the creation date already written there; storedPassword reads it back.
void storePassword(PageData& clearPage0, const std::u16string& password);

}  // namespace lorvanta::jet

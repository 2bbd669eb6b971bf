// Page 0 of a new file: Jet 4, code page 1252, General (legacy) sort order,
// the creation date, the password masked as Jet masks it, and the database key.
#pragma once

#include <string>

#include "jet/page/pager.h"

namespace lorvanta::jet::create {

// Throws JetError(Unsupported) for a password Jet cannot hold (more than 20
// characters, a U+0000, a leading space); the message never contains it.
void checkNewPassword(const std::u16string& password);

// The page as written to disk (masked region masked). A non-zero database key
// says that pages from 1 on are encoded (page_encoding.h).
PageData newHeaderPage(double creationDate, const std::u16string& password, std::uint32_t databaseKey = 0);

// Now as an OLE date in local time.
double oleDateNow();

}  // namespace lorvanta::jet::create

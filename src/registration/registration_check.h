// Whether the code-455 row is there, asked as the registration asks it.
#pragma once

#include <string>

#include "database_access/database_access.h"

namespace lorvanta {

// The registration's connection and existence query on targetFolder, and
// nothing added. Throws the database's errors.
bool code455Registered(DatabaseAccess& database, const std::u16string& targetFolder,
                       const std::u16string& dbPassword);

}  // namespace lorvanta

// The code-455 registration bound to "Ok".
#pragma once

#include <memory>
#include <string>

#include "database_access/database_access.h"
#include "registration/registration_view.h"

namespace lorvanta {

inline constexpr std::u16string_view kExistenceQuery =
    u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'";

// Runs one registration: cnDb is the window's connection slot, empty before and after.
void runRegistration(RegistrationView& window, DatabaseAccess& database,
                     std::shared_ptr<Connection>& cnDb, const std::u16string& dbPassword);

}  // namespace lorvanta

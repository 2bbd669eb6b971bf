// The engine's database access with a sign of life: after an interrupted
// update it could not undo, the engine checks the whole file before writing,
// which takes seconds on a large one; `observer` hears how far it has come.
#pragma once

#include <memory>

#include "database_access/database_access.h"
#include "jet/operation/check_progress.h"

namespace lorvanta {

using WholeFileCheck = jet::CheckState;
using WholeFileCheckObserver = jet::CheckObserver;

std::unique_ptr<DatabaseAccess> makePlatformDatabaseAccess(WholeFileCheckObserver observer);

}  // namespace lorvanta

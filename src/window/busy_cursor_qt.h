// While the engine checks the whole database file (seconds on a large one,
// on the window's own thread, before the answer), the busy cursor over the
// program's windows: the window is working, not hung.
#pragma once

#include "database_access/whole_file_check_linux.h"

namespace lorvanta {

WholeFileCheckObserver busyCursorWhileChecking();

}  // namespace lorvanta

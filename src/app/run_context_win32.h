// What Lorvanta.exe's log line says of a run (unattended/log_line.h): now in
// local time, which PC and user, the version and the folder.
#pragma once

#include <string>

#include "unattended/log_line.h"

namespace lorvanta {

// The PC and the user as %COMPUTERNAME% and %USERNAME% give them, as the
// scripts that read the log see them; the computer's own name without the
// variable.
RunContext runContextNow(const std::u16string& folder);

}  // namespace lorvanta

// The whole-file check's progress on a terminal: an unattended run that
// takes seconds shows it is alive, without changing what it prints to
// standard output.
#pragma once

#include "database_access/whole_file_check_linux.h"

namespace lorvanta {

// A line on standard error, rewritten in place at most once a second, once
// the check has taken a second, and cleared when it ends; nothing (an empty
// observer) when standard error is not a terminal.
WholeFileCheckObserver terminalProgress();

}  // namespace lorvanta

// The program's start on Qt.
#pragma once

namespace lorvanta {

// Builds the window, runs its load step, shows it and runs the event loop.
int runProgram();

}  // namespace lorvanta

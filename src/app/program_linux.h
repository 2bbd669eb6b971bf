// The program's start on Qt.
#pragma once

namespace lorvanta {

// Without options: builds the window, runs its load step, shows it and runs
// the event loop. With options: what they ask (command_line_linux.cpp),
// without Qt and without a display.
int runProgram(int argc, char** argv);

// The unattended run, the help, the version or the refusal; the exit status.
int runCommandLine(int argc, char** argv);

}  // namespace lorvanta

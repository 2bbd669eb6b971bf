// The program's start on Linux: two programs, so that the runs without a
// window never load Qt. `lorvanta` does the unattended runs itself and starts
// `lorvanta-window` when the window is wanted.
#pragma once

namespace lorvanta {

// lorvanta-window: builds the window, runs its load step, shows it and runs
// the event loop.
int runWindow();

// lorvanta with arguments: the unattended run, the help, the version or the
// refusal (command_line_linux.cpp); the exit status.
int runCommandLine(int argc, char** argv);

// lorvanta without arguments: replaces this process with lorvanta-window
// (window_program_linux.cpp); returns only when that fails, with the status.
int startWindowProgram();

}  // namespace lorvanta

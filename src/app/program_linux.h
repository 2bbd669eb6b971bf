// The program's start on Qt, shared by main_linux.cpp and the start-up benchmark.
#pragma once

#include <functional>

namespace lorvanta {

class MainWindowQt;

// Builds the window, runs its load step, shows it and runs the event loop.
// `beforeShow` may watch the window; the program itself passes nothing.
int runProgram(const std::function<void(MainWindowQt&)>& beforeShow = {});

}  // namespace lorvanta

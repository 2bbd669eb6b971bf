// Lorvanta.exe's start, shared by wWinMain and the tests of the error report.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace lorvanta {

inline constexpr int kEscapedErrorStatus = 1;

// COM, the one window, its load step and its loop until
// the window is gone; 0 then. An error that escapes a handler (or the load
// step) is shown in a message box over the window, and the program then ends
// with kEscapedErrorStatus.
int runProgram(HINSTANCE instance);

// The program's arguments after its name, quotes taken off as Windows does
// (command_line_win32.cpp).
std::vector<std::u16string> commandLineArguments();

// With arguments (command_line_win32.cpp): the unattended run, its help or
// the refusal of the arguments; the exit status.
int runCommandLine(const std::vector<std::u16string>& arguments);

// The text of an error that stopped the program, as its report shows it.
std::u16string describeStoppingError(std::exception_ptr error);

// The report of an error that stopped the program: a modal box with the
// application title, owned by `owner` (may be null).
void reportStoppingError(HWND owner, const std::u16string& text);

}  // namespace lorvanta

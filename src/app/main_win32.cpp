// Lorvanta.exe: the window frmSelvandor on Win32, or with arguments an
// unattended run.
#include <windows.h>

#include "app/program_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const auto arguments = lorvanta::commandLineArguments();
  if (!arguments.empty()) return lorvanta::runCommandLine(arguments);
  return lorvanta::runProgram(instance);
}

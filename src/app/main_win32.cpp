// Lorvanta.exe: the window frmSelvandor on Win32, or with options an
// unattended run. Arguments that are no options (a file dropped on the
// program) leave the window as it is.
#include <windows.h>

#include "app/program_win32.h"
#include "unattended/command_line.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const auto arguments = lorvanta::commandLineArguments();
  if (lorvanta::parseWindowsCommandLine(arguments).action != lorvanta::Action::Window)
    return lorvanta::runCommandLine(arguments);
  return lorvanta::runProgram(instance);
}

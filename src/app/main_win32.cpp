// Lorvanta.exe: the window frmSelvandor on Win32. The program takes no arguments.
#include <windows.h>

#include "app/program_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return lorvanta::runProgram(instance);
}

// The host's facts the window's handlers ask for; one file per platform
// (host_linux.cpp, host_win32.cpp).
#pragma once

#include <string>

namespace lorvanta::host {

// True when an ordinary file (not a folder; on Windows neither hidden nor
// system) stands at the Windows-style path.
bool ordinaryFileExists(const std::u16string& windowsPath);

// Full path of the folder that holds the program's executable.
std::u16string programFolder();

// Where "..." opens the folder dialog: the program's folder on Windows; on
// Linux the Wine prefix's drive C: when there is one, else the program's folder.
std::u16string folderDialogStart();

}  // namespace lorvanta::host

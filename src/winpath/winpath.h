// Windows-style paths (C:\...) to host paths. On Linux they resolve through the
// Wine prefix as Wine resolves them (winpath_linux.cpp); on Windows they are
// used as they are (winpath_win32.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace lorvanta {

std::filesystem::path resolveWindowsPath(const std::u16string& windowsPath);

}  // namespace lorvanta

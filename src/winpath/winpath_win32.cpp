#include "winpath/winpath.h"

namespace lorvanta {

// Windows resolves its own paths.
std::filesystem::path resolveWindowsPath(const std::u16string& windowsPath) {
  return std::filesystem::path(windowsPath);
}

}  // namespace lorvanta

#include "winpath/winpath.h"

#include "common/utf16.h"

namespace lorvanta {

// Placeholder until the Wine-prefix resolution lands.
std::filesystem::path resolveWindowsPath(const std::u16string& windowsPath) {
  return std::filesystem::path(toUtf8(windowsPath));
}

}  // namespace lorvanta

/*
 * Both answers come from std::filesystem calls that report errors through a code, so a failed
 * lookup gives false or an empty folder name.
 */
#include "window/platform.h"

#include <filesystem>
#include <system_error>

#include "common/utf16.h"
#include "winpath/winpath.h"

namespace lorvanta::platform {

bool ordinaryFileExists(const std::u16string& windowsPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(resolveWindowsPath(windowsPath), ec);
}

std::u16string programFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return fromUtf8(exe.parent_path().string());
}

}  // namespace lorvanta::platform

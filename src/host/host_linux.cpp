#include "host/host.h"

#include <filesystem>
#include <system_error>

#include "common/utf16.h"
#include "winpath/wine_prefix.h"
#include "winpath/winpath.h"

namespace lorvanta::host {

bool ordinaryFileExists(const std::u16string& windowsPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(resolveWindowsPath(windowsPath), ec);
}

std::u16string programFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return fromUtf8(exe.parent_path().string());
}

std::u16string folderDialogStart() {
  // The program's own folder (/usr/bin) holds nothing a user would pick.
  if (const auto drive = driveCFolder()) return fromUtf8(drive->string());
  return programFolder();
}

}  // namespace lorvanta::host

#include "host/host.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace lorvanta::host {

namespace {
std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
}  // namespace

bool ordinaryFileExists(const std::u16string& windowsPath) {
  const DWORD attributes = GetFileAttributesW(wide(windowsPath).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  constexpr DWORD kNotOrdinary =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (attributes & kNotOrdinary) == 0;
}

std::u16string programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("The program's own path is not available.");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // The folder keeps its backslash only when it is a drive's root ("C:\\").
  const auto slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) path.resize(slash == 2 && path[1] == L':' ? slash + 1 : slash);
  return std::u16string(path.begin(), path.end());
}

std::u16string folderDialogStart() { return programFolder(); }

}  // namespace lorvanta::host

#include <windows.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "settings/settings_file.h"

namespace lorvanta {

// Lorvanta.ini beside the program file.
std::filesystem::path settingsFile() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
  return std::filesystem::path(buffer).parent_path() / L"Lorvanta.ini";
}

}  // namespace lorvanta

#include <windows.h>

#include <algorithm>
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

std::optional<std::string> settingsFileBytes(const std::filesystem::path& path, std::size_t atMost) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(atMost, '\0');
  std::size_t have = 0;
  while (have < atMost) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(atMost - have, 1u << 20));
    if (!ReadFile(file, bytes.data() + have, want, &n, nullptr)) {
      CloseHandle(file);
      return std::nullopt;
    }
    if (n == 0) break;
    have += n;
  }
  CloseHandle(file);
  bytes.resize(have);
  return bytes;
}

}  // namespace lorvanta

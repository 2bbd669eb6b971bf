#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "settings/settings.h"
#include "settings/settings_file.h"

namespace lorvanta {

// $XDG_CONFIG_HOME/lorvanta/lorvanta.ini, or ~/.config/... when that is unset
// or not absolute (as the base-directory convention asks).
std::filesystem::path settingsFile() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (configHome != nullptr && std::filesystem::path(configHome).is_absolute()) {
    base = configHome;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    base = std::filesystem::path(home) / ".config";
  }
  return base / "lorvanta" / "lorvanta.ini";
}

std::optional<std::string> settingsFileBytes(const std::filesystem::path& path, std::size_t atMost) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(atMost, '\0');
  std::size_t have = 0;
  while (have < atMost) {
    const ssize_t n = ::read(fd, bytes.data() + have, atMost - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(have);
  return bytes;
}

}  // namespace lorvanta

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

}  // namespace lorvanta

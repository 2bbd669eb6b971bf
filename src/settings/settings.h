// The one setting, DbPassword. Read, never written, from the settings file,
// whose place each platform says (settings_linux.cpp, settings_win32.cpp); its
// value is never shown.
#pragma once

#include <filesystem>
#include <string>

namespace lorvanta {

inline constexpr std::u16string_view kDefaultDbPassword = u"CopperLeafStorm";

std::u16string dbPassword();

// Where this platform keeps the settings file; empty when there is no place.
std::filesystem::path settingsFile();

}  // namespace lorvanta

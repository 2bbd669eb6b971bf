// The one setting, DbPassword. Read, never written, from the settings file,
// whose place each platform says (settings_linux.cpp, settings_win32.cpp); its
// value is never shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lorvanta {

inline constexpr std::u16string_view kDefaultDbPassword = u"CopperLeafStorm";

std::u16string dbPassword();

// Where this platform keeps the settings file; empty when there is no place.
std::filesystem::path settingsFile();

// The file's first `atMost` bytes (all of a shorter one); nothing when it
// cannot be opened or read. Read without the C++ streams, whose locale set-up
// would cost every unattended run a dozen pages more at its start.
std::optional<std::string> settingsFileBytes(const std::filesystem::path& path, std::size_t atMost);

}  // namespace lorvanta

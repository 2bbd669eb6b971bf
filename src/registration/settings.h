// The one setting, DbPassword. Read, never written, from one read-only source
// per platform (settings_linux.cpp, settings_win32.cpp); its value is never shown.
#pragma once

#include <string>

namespace lorvanta {

inline constexpr std::u16string_view kDefaultDbPassword = u"CopperLeafStorm";

std::u16string dbPassword();

}  // namespace lorvanta

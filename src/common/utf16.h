// Conversions between the program's UTF-16 texts and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lorvanta {

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);  // invalid bytes become U+FFFD
bool isValidUtf8(std::string_view text);

}  // namespace lorvanta

// File names as Wine matches them on a host whose names are case-sensitive:
// the exact name first, else one that differs only in letter case.
#pragma once

#include <filesystem>
#include <string>

namespace lorvanta {

// Simple case folding for the scripts a folder name here can plausibly hold
// (Latin, Greek, Cyrillic); other characters must match exactly.
char32_t foldNameCase(char32_t c);

// The entry of `folder` named `name`: the exact name when it exists, otherwise
// the first (in byte order) whose name matches ignoring case, otherwise `name`.
std::string matchEntry(const std::filesystem::path& folder, const std::string& name);

}  // namespace lorvanta

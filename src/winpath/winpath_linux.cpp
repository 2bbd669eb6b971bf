#include "winpath/winpath.h"

#include <string_view>
#include <vector>

#include "common/utf16.h"
#include "common/wine_names.h"
#include "winpath/wine_prefix.h"

namespace fs = std::filesystem;

namespace lorvanta {

namespace {

// Components split at both separators; "." and empty ones dropped, ".." taking
// back the previous one but never climbing above the start.
std::vector<std::string> components(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

bool isDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A host path, each name looked up as Wine looks it up: the exact name, else
// one that differs only in letter case. "." and ".." are left to the host.
fs::path resolveHostPath(const std::string& host) {
  fs::path resolved = host.starts_with('/') ? fs::path("/") : fs::path();
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find('/', start);
    if (end == std::string::npos) end = host.size();
    const std::string part = host.substr(start, end - start);
    if (part == "." || part == "..") {
      resolved /= part;
    } else if (!part.empty()) {
      resolved /= matchEntry(resolved.empty() ? fs::path(".") : resolved, part);
    }
    start = end + 1;
  }
  // A trailing separator stays: the text named a folder.
  if (host.size() > 1 && host.ends_with('/')) resolved /= "";
  return resolved;
}

}  // namespace

std::filesystem::path resolveWindowsPath(const std::u16string& windowsPath) {
  const bool hasDrive = windowsPath.size() >= 2 && isDriveLetter(windowsPath[0]) &&
                        windowsPath[1] == u':';
  if (!hasDrive) {
    // A host path: both separators still separate.
    std::string host = toUtf8(windowsPath);
    for (char& c : host)
      if (c == '\\') c = '/';
    return resolveHostPath(host);
  }

  // The drive is whatever dosdevices/<letter>: points to, as Wine reads it.
  const char letter = static_cast<char>(foldNameCase(windowsPath[0]));
  fs::path resolved = winePrefix() / "dosdevices" / (std::string(1, letter) + ":");
  for (const std::string& part : components(toUtf8(windowsPath.substr(2))))
    resolved /= matchEntry(resolved, part);
  return resolved;
}

}  // namespace lorvanta

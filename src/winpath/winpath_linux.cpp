#include "winpath/winpath.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/utf16.h"

namespace fs = std::filesystem;

namespace lorvanta {

namespace {

// Simple case folding for the scripts a folder name here can plausibly hold
// (Latin, Greek, Cyrillic); other characters must match exactly.
char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

std::u32string folded(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char16_t c : text) out += foldCase(c);
  return out;
}

bool existsNoFollow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The entry of `dir` named `name`: the exact name when it exists, otherwise the
// first (in byte order) whose name matches ignoring case, otherwise `name` itself.
std::string matchEntry(const fs::path& dir, const std::string& name) {
  if (existsNoFollow(dir / name)) return name;
  const std::u32string wanted = folded(fromUtf8(name));
  std::string best;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (folded(fromUtf8(candidate)) == wanted && (best.empty() || candidate < best))
      best = candidate;
  }
  return best.empty() ? name : best;
}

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

fs::path winePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "") / ".wine";
}

bool isDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::filesystem::path resolveWindowsPath(const std::u16string& windowsPath) {
  const bool hasDrive = windowsPath.size() >= 2 && isDriveLetter(windowsPath[0]) &&
                        windowsPath[1] == u':';
  if (!hasDrive) {
    // A host path: both separators still separate, names match exactly.
    std::string host = toUtf8(windowsPath);
    for (char& c : host)
      if (c == '\\') c = '/';
    return fs::path(host);
  }

  // The drive is whatever dosdevices/<letter>: points to, as Wine reads it.
  const char letter = static_cast<char>(foldCase(windowsPath[0]));
  fs::path resolved = winePrefix() / "dosdevices" / (std::string(1, letter) + ":");
  for (const std::string& part : components(toUtf8(windowsPath.substr(2))))
    resolved /= matchEntry(resolved, part);
  return resolved;
}

}  // namespace lorvanta

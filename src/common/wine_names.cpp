#include "common/wine_names.h"

#include <system_error>

#include "common/utf16.h"

namespace fs = std::filesystem;

namespace lorvanta {

namespace {

std::u32string folded(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char16_t c : text) out += foldNameCase(c);
  return out;
}

bool existsNoFollow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

char32_t foldNameCase(char32_t c) {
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

std::string matchEntry(const fs::path& folder, const std::string& name) {
  if (existsNoFollow(folder / name)) return name;
  const std::u32string wanted = folded(fromUtf8(name));
  std::string best;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (folded(fromUtf8(candidate)) == wanted && (best.empty() || candidate < best))
      best = candidate;
  }
  return best.empty() ? name : best;
}

}  // namespace lorvanta

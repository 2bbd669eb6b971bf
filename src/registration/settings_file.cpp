/*
 * Gets the database password by falling through a chain in which a missing result at any stage
 * gives kDefaultDbPassword. dbPassword() asks settingsFile() for the place,
 * dbPasswordFromIniFile() reads that file's raw bytes, and dbPasswordFromIniText() decodes them
 * and scans line by line until the first match. Nothing is cached, so a later call sees a changed
 * file.
 */
#include "registration/settings_file.h"

#include <fstream>
#include <iterator>

#include "common/utf16.h"
#include "registration/settings.h"

namespace lorvanta {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

std::u16string_view trimmed(std::u16string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only A to Z, so the result does not depend on a locale.
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

std::u16string decoded(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::u16string text;
    // Pairs are low byte first: 0x44 0x00 gives 'D'. The test on i + 1 drops an odd last byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return fromUtf8(bytes);
}

std::u16string_view unquoted(std::u16string_view value) {
  // The length check stops a lone quote from matching itself as both ends.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::optional<std::u16string> dbPasswordFromIniText(std::string_view bytes) {
  const std::u16string text = decoded(bytes);
  // The views below point into text, so it must outlive the loop; the result is copied out.
  std::u16string_view rest = text;
  bool inDatabase = false;
  while (!rest.empty()) {
    const size_t end = rest.find(u'\n');
    std::u16string_view line = rest.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps to 0, and the loop would start over on
    // the same text forever.
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') {
      // In "[Database]" close is 9, so the name is the 8 characters from index 1. A header without
      // ']' also ends the current section.
      const size_t close = line.find(u']');
      inDatabase = close != std::u16string_view::npos &&
                   sameName(trimmed(line.substr(1, close - 1)), u"Database");
      continue;
    }
    // Only the first '=' splits the line, so a value may itself contain '='.
    const size_t equals = line.find(u'=');
    if (!inDatabase || equals == std::u16string_view::npos) continue;
    if (sameName(trimmed(line.substr(0, equals)), u"DbPassword"))
      return std::u16string(unquoted(trimmed(line.substr(equals + 1))));
  }
  return std::nullopt;
}

std::u16string dbPasswordFromIniFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::u16string(kDefaultDbPassword);
  // Binary mode leaves the bytes as they are, which the UTF-16 pairing in decoded() depends on.
  std::ifstream file(path, std::ios::binary | std::ios::in);
  if (!file) return std::u16string(kDefaultDbPassword);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::u16string(kDefaultDbPassword);
  return dbPasswordFromIniText(bytes).value_or(std::u16string(kDefaultDbPassword));
}

std::u16string dbPassword() {
  const std::filesystem::path file = settingsFile();
  if (file.empty()) return std::u16string(kDefaultDbPassword);
  return dbPasswordFromIniFile(file);
}

}  // namespace lorvanta

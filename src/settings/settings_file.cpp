#include "settings/settings_file.h"

#include <stdexcept>
#include <string>

#include "common/shown_text.h"
#include "common/utf16.h"
#include "settings/settings.h"

namespace lorvanta {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

std::u16string_view trimmed(std::u16string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

std::u16string fromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return text;
}

// Windows-1252 as MultiByteToWideChar reads it: 0x80-0x9F hold the code
// page's own letters, its five unassigned bytes stay the C1 controls, and the
// rest are Latin-1.
std::u16string fromWindows1252(std::string_view bytes) {
  static constexpr char16_t kFrom80[32] = {
      u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
      u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
      u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
      u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};
  std::u16string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    text += b >= 0x80 && b < 0xA0 ? kFrom80[b - 0x80] : static_cast<char16_t>(b);
  }
  return text;
}

// The BOM decides; without one, text that is not valid UTF-8 is what Notepad
// saves as "ANSI" on these PCs.
std::u16string decoded(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) return fromUtf8(bytes.substr(3));
  if (isValidUtf8(bytes)) return fromUtf8(bytes);
  return fromWindows1252(bytes);
}

std::u16string_view unquoted(std::u16string_view value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::optional<std::u16string> dbPasswordFromIniText(std::string_view bytes) {
  const std::u16string text = decoded(bytes);
  std::u16string_view rest = text;
  bool inDatabase = false;
  while (!rest.empty()) {
    const size_t end = rest.find(u'\n');
    std::u16string_view line = rest.substr(0, end);
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    if (line.front() == u'[') {
      const size_t close = line.find(u']');
      inDatabase = close != std::u16string_view::npos &&
                   sameName(trimmed(line.substr(1, close - 1)), u"Database");
      continue;
    }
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
  // A byte past the limit is enough to know the file is too large.
  const std::optional<std::string> read = settingsFileBytes(path, kMaxSettingsFileSize + 1);
  if (!read) return std::u16string(kDefaultDbPassword);
  const std::string& bytes = *read;
  if (bytes.size() > kMaxSettingsFileSize) {
    throw std::runtime_error("The settings file '" + escapeControls(path.string()) + "' is larger than " +
                             std::to_string(kMaxSettingsFileSize / 1024) +
                             " KiB, so it is no settings file of this program; move it away or replace it "
                             "with one holding the [Database] section.");
  }
  return dbPasswordFromIniText(bytes).value_or(std::u16string(kDefaultDbPassword));
}

std::u16string dbPassword() {
  const std::filesystem::path file = settingsFile();
  if (file.empty()) return std::u16string(kDefaultDbPassword);
  return dbPasswordFromIniFile(file);
}

}  // namespace lorvanta

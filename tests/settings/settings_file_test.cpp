#include "settings/settings_file.h"

#include <gtest/gtest.h>

namespace lorvanta {
namespace {

using namespace std::string_literals;

TEST(SettingsFile, ReadsDbPasswordFromTheDatabaseSection) {
  // Texts with NUL bytes need the literal's length.
  const std::pair<std::string, std::optional<std::u16string>> cases[] = {
      {"", std::nullopt},
      {"[Database]\n", std::nullopt},
      {"[Database]\nDbPassword=abc\n", u"abc"},
      {"[Database]\nDbPassword=abc", u"abc"},
      {"[Other]\nDbPassword=abc\n", std::nullopt},
      {"DbPassword=abc\n", std::nullopt},
      {"[Database]\nDbPassword=abc\n[Other]\nDbPassword=def\n", u"abc"},
      {"[Other]\nDbPassword=def\n[Database]\nDbPassword=abc\n", u"abc"},
      {"[Database]\n; DbPassword=old\n# DbPassword=older\nDbPassword=abc\n", u"abc"},
      {"[Database]\r\nDbPassword=abc\r\n", u"abc"},
      {"\xEF\xBB\xBF[Database]\nDbPassword=abc\n", u"abc"},
      {"\xFF\xFE[\0D\0a\0t\0a\0b\0a\0s\0e\0]\0\n\0D\0b\0P\0a\0s\0s\0w\0o\0r\0d\0=\0\xE9\0\n\0"s,
       u"\u00E9"},
      {"  [ database ]  \n  dbpassword   =   abc def   \n", u"abc def"},
      {"[Database]\nDbPassword=\" abc; \"\n", u" abc; "},
      {"[Database]\nDbPassword='\"'\n", u"\""},
      {"[Database]\nDbPassword=a;b#c=d\n", u"a;b#c=d"},
      {"[Database]\nDbPassword=\n", u""},
      {"[Database]\nDbPassword=first\nDbPassword=second\n", u"first"},
      {"[Database]\nDbPasswordX=abc\nXDbPassword=def\n", std::nullopt},
      {"[Database]\nDbPassword=Kl\xC3\xBC\x63ht\n", u"Kl\u00FCcht"},
  };
  for (const auto& [text, password] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(dbPasswordFromIniText(text), password);
  }
}

// The bytes of text in UTF-16 with its BOM.
std::string utf16WithBom(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t c : u"\uFEFF" + std::u16string(text)) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// The encodings Notepad saves in: "UTF-8" (with a BOM or without), "Unicode"
// (UTF-16 LE), "Unicode big endian" and "ANSI" (Windows-1252 on these PCs).
TEST(SettingsFile, ReadsEveryEncodingNotepadSaves) {
  const std::u16string_view unicodeText = u"[Database]\r\nDbPassword=Kl\u00FCcht\u20AC\U0001F600\r\n";
  const std::u16string_view unicodePassword = u"Kl\u00FCcht\u20AC\U0001F600";
  const std::pair<std::string, std::u16string> cases[] = {
      {"[Database]\nDbPassword=Kl\xC3\xBC\x63ht\xE2\x82\xAC\n", u"Kl\u00FCcht\u20AC"},
      {"\xEF\xBB\xBF[Database]\nDbPassword=Kl\xC3\xBC\x63ht\n", u"Kl\u00FCcht"},
      {utf16WithBom(unicodeText, false), std::u16string(unicodePassword)},
      {utf16WithBom(unicodeText, true), std::u16string(unicodePassword)},
      // A last odd byte is no character.
      {utf16WithBom(u"[Database]\nDbPassword=x", true) + "\0"s, u"x"},
      {"[Database]\r\nDbPassword=Kl\xFC\x63ht\x80\r\n", u"Kl\u00FCcht\u20AC"},
      // The bytes 0x80-0x9F, the unassigned ones kept as their C1 code points.
      {"[Database]\nDbPassword=\x80\x81\x8A\x8D\x8F\x90\x93\x94\x96\x9D\x9F\xA0\xFF\n",
       u"\u20AC\u0081\u0160\u008D\u008F\u0090\u201C\u201D\u2013\u009D\u0178\u00A0\u00FF"},
      // One invalid sequence makes the whole file Windows-1252, the valid one included.
      {"[Database]\nDbPassword=\xC3\xBC\xFC\n", u"\u00C3\u00BC\u00FC"},
  };
  for (const auto& [text, password] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(dbPasswordFromIniText(text), password);
  }
}

}  // namespace
}  // namespace lorvanta

/*
 * Runs a table of INI texts through the reader of the database password and compares the value
 * found, or its absence. The cases cover sections, comments, line ends, encodings, quoting and
 * repeated keys.
 */
#include "registration/settings_file.h"

#include <gtest/gtest.h>

namespace lorvanta {
namespace {

using namespace std::string_literals;

// A semicolon or hash starts a comment only at the start of a line; in "a;b#c=d" both belong to
// the value. Section and key match in any case, the first of two equal keys wins, and quotes keep
// outer spaces. In the last text the c is written as \x63 because a plain c would be read as one
// more digit of the escape before it.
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
    // The optional keeps two cases apart: a key with nothing after the equals sign gives an empty
    // password, a missing key gives no value.
    EXPECT_EQ(dbPasswordFromIniText(text), password);
  }
}

}  // namespace
}  // namespace lorvanta

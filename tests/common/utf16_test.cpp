#include "common/utf16.h"

#include <gtest/gtest.h>

namespace lorvanta {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
  const std::u16string texts[] = {u"", u"C:\\Tarvosel\\QOR54", u"Perséverance ß", u"Ω Ж 中文",
                                  u"\U0001F600 emoji"};
  for (const auto& t : texts) EXPECT_EQ(fromUtf8(toUtf8(t)), t);
  EXPECT_EQ(toUtf8(u"é"), "\xC3\xA9");
}

TEST(Utf16, InvalidBytesBecomeReplacementCharacters) {
  // The literal is split because "\xFFb" would read the b as a third hex digit.
  EXPECT_EQ(fromUtf8("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(fromUtf8("\xC3"), u"\uFFFD");          // truncated sequence
  EXPECT_EQ(fromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong slash
  EXPECT_EQ(toUtf8(u"\xD800"), "\xEF\xBF\xBD");     // lone surrogate
}

TEST(Utf16, TellsValidUtf8) {
  for (const char* valid : {"", "abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"})
    EXPECT_TRUE(isValidUtf8(valid)) << valid;
  for (const char* invalid : {"\xFC", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"})
    EXPECT_FALSE(isValidUtf8(invalid)) << invalid;
}

}  // namespace
}  // namespace lorvanta

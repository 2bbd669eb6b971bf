/*
 * Pins index keys of Jet's general text order and of long integers byte by byte, along with the
 * text equality that goes with that order. Text goes through textKey, which puts the direction
 * byte in front of what encodeGeneralText appends; numbers go through encodeSegment, whose result
 * already starts with it.
 */
#include "jet/index_key.h"

#include <gtest/gtest.h>

#include "common/utf16.h"
#include "jet/format.h"

namespace lorvanta::jet {
namespace {

KeyBytes textKey(std::u16string_view s, bool ascending = true) {
  Column c;
  c.type = format::kTypeText;
  c.sortOrderLcid = 1033;
  Value v;
  v.type = c.type;
  v.null = false;
  v.text = s;
  KeyBytes out;
  // 0x80 is the complement of 0x7F. It has to go in first, because the encoder appends to out.
  out.push_back(ascending ? 0x7F : 0x80);
  EXPECT_TRUE(encodeGeneralText(s, ascending, out));
  return out;
}

// Keys matched byte for byte against Access-made index entries.
TEST(IndexKey, GeneralLegacyTextAsAccessWritesIt) {
  struct Case {
    std::u16string text;
    KeyBytes key;
  };
  // A blank is 0x07, but the hyphen of "S-844 67" has no byte between 0x6B (S) and 0x46 (8): it
  // only shows after the 0x01 that ends the letters. Trailing blanks leave no trace, so "Frankfurt
  // a.M. " must give the key of the text without them.
  const Case cases[] = {
      {u"06", {0x7F, 0x36, 0x42, 0x01, 0x00}},
      {u"455", {0x7F, 0x3E, 0x40, 0x40, 0x01, 0x00}},
      {u"SSP", {0x7F, 0x6B, 0x6B, 0x66, 0x01, 0x00}},
      {u"Surat Setoran Pajak (SSP)",
       {0x7F, 0x6B, 0x6F, 0x69, 0x4A, 0x6D, 0x07, 0x6B, 0x51, 0x6D, 0x64, 0x69, 0x4A, 0x62, 0x07,
        0x66, 0x4A, 0x5B, 0x4A, 0x5C, 0x07, 0x14, 0x6B, 0x6B, 0x66, 0x16, 0x01, 0x00}},
      {u"ALFKI", {0x7F, 0x4A, 0x5E, 0x53, 0x5C, 0x59, 0x01, 0x00}},
      {u"H1J 1C3", {0x7F, 0x57, 0x38, 0x5B, 0x07, 0x38, 0x4D, 0x3C, 0x01, 0x00}},
      {u"S-844 67", {0x7F, 0x6B, 0x46, 0x3E, 0x3E, 0x07, 0x42, 0x44, 0x01, 0x01, 0x01, 0x01, 0x80,
                     0x0B, 0x06, 0x82, 0x00}},
      {u"Frankfurt a.M. ", textKey(u"Frankfurt a.M.")},
      {u"AB", {0x7F, 0x4A, 0x4C, 0x01, 0x00}},
      {u"", {0x7F, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(textKey(c.text), c.key);
  }
  // Descending complements the ascending bytes 4A 4C 01 00 to B5 B3 FE FF, then adds a 0x00 that
  // is not complemented.
  EXPECT_EQ(textKey(u"AB", false), (KeyBytes{0x80, 0xB5, 0xB3, 0xFE, 0xFF, 0x00}));
  KeyBytes out;
  EXPECT_FALSE(encodeGeneralText(u"\u0416", true, out));  // outside the known table
}

TEST(IndexKey, NumbersSortAsBytes) {
  Column c;
  c.type = format::kTypeLong;
  auto key = [&](std::int64_t n, bool ascending = true) {
    Value v;
    v.type = c.type;
    v.null = false;
    v.integer = n;
    return encodeSegment(c, v, ascending);
  };
  // Big-endian with the sign bit flipped, so that comparing bytes puts negative numbers first.
  EXPECT_EQ(key(0), (KeyBytes{0x7F, 0x80, 0, 0, 0}));
  EXPECT_EQ(key(-1), (KeyBytes{0x7F, 0x7F, 0xFF, 0xFF, 0xFF}));
  // 4813 is 0x12CD: ascending 80 00 12 CD, complemented 7F FF ED 32.
  EXPECT_EQ(key(4813, false), (KeyBytes{0x80, 0x7F, 0xFF, 0xED, 0x32}));
  EXPECT_LT(key(-5), key(3));
  Value null;
  // A null is the lead byte alone: 0x00 sorts before any 0x7F key, and 0xFF after any 0x80 key.
  EXPECT_EQ(encodeSegment(c, null, true), KeyBytes{0x00});
  EXPECT_EQ(encodeSegment(c, null, false), KeyBytes{0xFF});
}

TEST(IndexKey, TextEqualityFollowsTheGeneralOrder) {
  EXPECT_TRUE(jetTextEqual(u"abc", u"ABC"));
  EXPECT_TRUE(jetTextEqual(u"abc", u"abc   "));
  EXPECT_TRUE(jetTextEqual(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  EXPECT_FALSE(jetTextEqual(u"abc", u" abc"));
  EXPECT_FALSE(jetTextEqual(u"abc", u"\u00e0bc"));
  EXPECT_FALSE(jetTextEqual(u"ab", u"a-b"));
  EXPECT_FALSE(jetTextEqual(u"455", u"4550"));
  EXPECT_TRUE(jetTextEqual(u"\u0416a", u"\u0416A "));  // outside the table: folded, blanks cut
}

}  // namespace
}  // namespace lorvanta::jet

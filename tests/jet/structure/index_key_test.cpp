/*
 * Checks index keys in both directions: values are encoded and compared with fixed bytes, then
 * decoded and encoded again, and neighbouring keys are compared as plain byte strings, which must
 * order them as the values are ordered. A segment for a value starts with a flag byte, 0x7F
 * ascending or 0x80 descending, and a Null is a single byte. One test walks the fixture files from
 * table definition to index entry to the row it points at, and holds the stored key against the
 * one made from that row.
 */
#include "jet/structure/index_key.h"

#include <gtest/gtest.h>

#include <map>

#include "common/utf16.h"
#include "fixtures.h"
#include "jet/base/decimal.h"
#include "jet/base/error.h"
#include "jet/base/format.h"
#include "jet/operation/value_convert.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {
namespace {

// Writes the flag byte itself, because encodeGeneralText appends only what follows it. A text that
// cannot be encoded is reported as a test failure, and the key built so far is still returned.
KeyBytes textKey(std::u16string_view s, bool ascending = true) {
  KeyBytes out;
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
  // Two cases show what is left out of the main weights. The trailing blank of "Frankfurt a.M. "
  // leaves no trace, while the blank inside "H1J 1C3" stays as 07. The hyphen of "S-844 67" is
  // missing from the weights and is listed at the end as 80 0B 06 82, where 0B is 7 + 4 * 1 for
  // the one position before it.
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
  // Descending inverts every byte of the ascending key, 7F 4A 4C 01 00 to 80 B5 B3 FE FF, and then
  // adds one 00 that is not inverted.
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
  // A Long is keyed high byte first with its sign bit flipped, so negative numbers sort below
  // zero: 0 gives 80 00 00 00 and -1 gives 7F FF FF FF. Descending inverts the result: 4813 is 00
  // 00 12 CD, becomes 80 00 12 CD and ends as 7F FF ED 32.
  EXPECT_EQ(key(0), (KeyBytes{0x7F, 0x80, 0, 0, 0}));
  EXPECT_EQ(key(-1), (KeyBytes{0x7F, 0x7F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(key(4813, false), (KeyBytes{0x80, 0x7F, 0xFF, 0xED, 0x32}));
  EXPECT_LT(key(-5), key(3));
  // A default Value is Null. Its single byte 00 sorts below the flag 7F when ascending, and FF
  // sorts above the flag 80 when descending, so Null comes first in one order and last in the
  // other.
  Value null;
  EXPECT_EQ(encodeSegment(c, null, true), KeyBytes{0x00});
  EXPECT_EQ(encodeSegment(c, null, false), KeyBytes{0xFF});
}

TEST(IndexKey, TextEqualityFollowsTheGeneralOrder) {
  EXPECT_TRUE(jetTextEqual(u"abc", u"ABC"));
  EXPECT_TRUE(jetTextEqual(u"abc", u"abc   "));
  EXPECT_TRUE(jetTextEqual(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  EXPECT_FALSE(jetTextEqual(u"abc", u" abc"));
  EXPECT_FALSE(jetTextEqual(u"abc", u"\u00e0bc"));
  // A hyphen adds no main weight but is still recorded at the end of a key, so it keeps the two
  // texts apart.
  EXPECT_FALSE(jetTextEqual(u"ab", u"a-b"));
  EXPECT_FALSE(jetTextEqual(u"455", u"4550"));
  EXPECT_TRUE(jetTextEqual(u"\u0416a", u"\u0416A "));  // outside the table: folded, blanks cut
}

}  // namespace
}  // namespace lorvanta::jet

namespace lorvanta::jet {
namespace {

// Builds just enough of a column to encode a segment without a table. The general sort order
// matters for text keys and the scale for decimals; the precision of 28 matches what the decimal
// test passes to parseDecimal.
Column typedColumn(std::uint8_t type, std::uint8_t scale = 0) {
  Column c{.name = u"F", .type = type};
  c.sortOrderLcid = format::kGeneralSortLcid;
  c.scale = scale;
  c.precision = 28;
  return c;
}

// Every index entry of every Access-made file (and of the fixtures' writer):
// each segment decodes, re-encodes to its stored bytes, and equals the key of
// the row it points at. Text keys keep no case, so only the row side counts there.
TEST(IndexKey, StoredKeysDecodeAndReEncodeToTheirBytes) {
  LORVANTA_REQUIRE_FIXTURES();
  std::map<std::string, std::size_t> matched;
  std::size_t outsideTable = 0, onePosition = 0;
  for (const std::string& fixture : testing::allFixtures()) {
    SCOPED_TRACE(fixture);
    std::unique_ptr<Database> db;
    try {
      db = testing::openFixture(fixture);
    } catch (const JetError&) {
      continue;  // the password cases
    }
    for (const CatalogEntry& entry : db->catalog().tables(true)) {
      const TableDef t = readTableDef(db->pager(), entry.tableDefPage());
      for (const RealIndex& index : t.realIndexes) {
        forEachIndexEntry(db->pager(), t, index, {}, [&](const LeafEntry& e) {
          auto bytes = rowAt(db->pager(), t, e.row);
          if (!bytes) {
            ADD_FAILURE() << toUtf8(entry.name) << ": an entry points at no row";
            return true;
          }
          const Row row = decodeRow(db->pager(), t, *bytes);
          // Offset of the next segment in the entry's key. Segments follow one another without a
          // separator, so each path that goes on to the next column must first add the decoded
          // length; otherwise that column would be decoded from the wrong byte.
          std::size_t at = 0;
          for (const IndexColumn& ic : index.columns) {
            const Column& c = *t.columnByNumber(ic.columnNumber);
            const std::string where = toUtf8(entry.name) + "." + toUtf8(c.name);
            // Clamped because subspan with an offset past the end is undefined; a key that is used
            // up gives an empty span instead.
            auto key = e.key.subspan(std::min(at, e.key.size()));
            auto segment = decodeSegment(c, key, ic.ascending);
            if (!segment) {
              ADD_FAILURE() << where << ": no segment at byte " << at;
              return false;
            }
            const KeyBytes stored(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(segment->length));
            // A segment can decode to a length without a value. Then only the comparison with the
            // row's own value below checks it.
            if (segment->value) {
              EXPECT_EQ(encodeSegment(c, *segment->value, ic.ascending), stored) << where;
            }
            // The row is indexed by the column's place in t.columns, not by its column number. The
            // subtraction works only because c refers to the element inside t.columns; a copy of
            // the column would break it.
            const Value& value = row[static_cast<std::size_t>(&c - t.columns.data())];
            KeyBytes fromRow;
            try {
              fromRow = encodeSegment(c, value, ic.ascending);
            } catch (const JetError&) {
              ++outsideTable;  // Greek, Cyrillic, CJK
              // The stored segment's length is known even though the row's text could not be
              // encoded, so the remaining columns of this entry are still checked.
              at += segment->length;
              continue;
            }
            // One 255-character key of every Latin-1 letter, not written by Access
            // (INDEXES.md 3.6), counts Æ, Þ, ß, æ, þ as one position each.
            if (fromRow != stored && c.isText() && value.text.size() >= 255) {
              // Tried only after the normal count has failed on a text of at least 255 characters,
              // so a shorter text with a wrong position is still reported below. The count of
              // exactly one at the end of the test keeps this exception from spreading.
              EXPECT_EQ(encodeSegment(c, value, ic.ascending, Expansions::OnePosition), stored) << where;
              ++onePosition;
              at += segment->length;
              continue;
            }
            EXPECT_EQ(fromRow, stored) << where << " = " << toUtf8(value.text);
            // Counts matches by type number and direction, such as "4" or "4 desc". Without these
            // counts the test would also pass if no entry had been compared at all.
            if (fromRow == stored) ++matched[std::to_string(c.type) + (ic.ascending ? "" : " desc")];
            at += segment->length;
          }
          // The segments must use up the key exactly; a decoded length that is too short for the
          // last column shows only here.
          EXPECT_EQ(at, e.key.size()) << toUtf8(entry.name) << ": bytes after the last segment";
          return true;
        });
      }
    }
  }
  // The fixtures hold Long (both orders), Text and Date/Time keys; their MSysQueries
  // (Byte and Binary keys) are empty.
  for (const char* kind : {"4", "4 desc", "10", "8"}) EXPECT_GT(matched[kind], 0u) << kind;
  // Bounds the number of values skipped because their text has no key, so a table that loses
  // letters fails here rather than being passed over.
  EXPECT_LE(outsideTable, 3u);
  EXPECT_EQ(onePosition, 1u);
}

// Where a letter that expands to two weights comes before an accent or an
// ignored character, Access counts it as two positions (ß in Access-made
// Northwind keys: "Nuß-Nougat-Creme", INDEXES.md 3.3); the other count puts
// the later bytes one position earlier per such letter.
TEST(IndexKey, ExpandingLettersCountTwoPositionsAsAccessCountsThem) {
  // "Nuß-": the hyphen's entry after 4 positions (7 + 4 * 4 = 0x17), or after 3.
  EXPECT_EQ(textKey(u"Nu\u00DF-"),
            (KeyBytes{0x7F, 0x62, 0x6F, 0x6B, 0x6B, 0x01, 0x01, 0x01, 0x01, 0x80, 0x17, 0x06, 0x82, 0x00}));
  // Starts with the flag byte by hand, since textKey has no parameter for the way of counting.
  KeyBytes one{0x7F};
  ASSERT_TRUE(encodeGeneralText(u"Nu\u00DF-", true, one, Expansions::OnePosition));
  // The ß still gives both weights 6B 6B. Only the position changes, from 0x17 to 7 + 4 * 3 =
  // 0x13.
  EXPECT_EQ(one, (KeyBytes{0x7F, 0x62, 0x6F, 0x6B, 0x6B, 0x01, 0x01, 0x01, 0x01, 0x80, 0x13, 0x06, 0x82, 0x00}));
  // "ÆÞé": the accent after 4 positions (02 02 02 02 0E), or after 2.
  EXPECT_EQ(textKey(u"\u00C6\u00DE\u00E9"),
            (KeyBytes{0x7F, 0x4A, 0x51, 0x6D, 0x57, 0x51, 0x01, 0x02, 0x02, 0x02, 0x02, 0x0E, 0x00}));
  one = {0x7F};
  ASSERT_TRUE(encodeGeneralText(u"\u00C6\u00DE\u00E9", true, one, Expansions::OnePosition));
  // The weights 4A 51 and 6D 57 for Æ and Þ stay the same; two fillers 02 instead of four now
  // stand before the accent's 0E.
  EXPECT_EQ(one, (KeyBytes{0x7F, 0x4A, 0x51, 0x6D, 0x57, 0x51, 0x01, 0x02, 0x02, 0x0E, 0x00}));
}

// Values in ascending order per type: their keys sort as the values do, in
// both orders (Null first ascending, last descending), and each key decodes
// to its value.
TEST(IndexKey, EveryTypeSortsAsJetSortsIt) {
  // Clears the null flag, which a default Value has set; otherwise each sample would be encoded as
  // Null, whatever it holds.
  auto v = [](std::uint8_t type) {
    Value x;
    x.type = type;
    x.null = false;
    return x;
  };
  auto integer = [&](std::uint8_t type, std::int64_t n) { Value x = v(type); x.integer = n; return x; };
  auto real = [&](std::uint8_t type, double d) { Value x = v(type); x.real = d; return x; };
  auto bytes = [&](std::uint8_t type, std::vector<std::uint8_t> b) { Value x = v(type); x.bytes = std::move(b); return x; };
  auto text = [&](std::u16string s) { Value x = v(format::kTypeText); x.text = std::move(s); return x; };
  auto guid = [&](const char* s) {
    Column c = typedColumn(format::kTypeGuid);
    return convertText(c, fromUtf8(s));
  };
  struct Case {
    std::uint8_t type;
    std::vector<Value> ascending;
  };
  // The lists cross the points where raw bytes would sort wrongly: the change of sign, the ends of
  // the integer ranges, and binary values of which one is the beginning of another.
  const Case cases[] = {
      {format::kTypeBoolean, {integer(format::kTypeBoolean, 1), integer(format::kTypeBoolean, 0)}},  // True first
      {format::kTypeByte, {integer(format::kTypeByte, 0), integer(format::kTypeByte, 1), integer(format::kTypeByte, 255)}},
      {format::kTypeInteger, {integer(format::kTypeInteger, -32768), integer(format::kTypeInteger, -1),
                              integer(format::kTypeInteger, 0), integer(format::kTypeInteger, 32767)}},
      {format::kTypeLong, {integer(format::kTypeLong, INT32_MIN), integer(format::kTypeLong, -7),
                           integer(format::kTypeLong, 0), integer(format::kTypeLong, INT32_MAX)}},
      {format::kTypeCurrency, {integer(format::kTypeCurrency, INT64_MIN), integer(format::kTypeCurrency, -50000),
                               integer(format::kTypeCurrency, 1), integer(format::kTypeCurrency, INT64_MAX)}},
      {format::kTypeSingle, {real(format::kTypeSingle, -3.5e38), real(format::kTypeSingle, -0.25),
                             real(format::kTypeSingle, 0), real(format::kTypeSingle, 1e-30), real(format::kTypeSingle, 2.5)}},
      {format::kTypeDouble, {real(format::kTypeDouble, -1e300), real(format::kTypeDouble, -1),
                             real(format::kTypeDouble, 0), real(format::kTypeDouble, 0.1), real(format::kTypeDouble, 1e300)}},
      {format::kTypeDateTime, {real(format::kTypeDateTime, -700000.5), real(format::kTypeDateTime, -1.25),
                               real(format::kTypeDateTime, 0), real(format::kTypeDateTime, 34550),
                               real(format::kTypeDateTime, 2958465.99)}},
      {format::kTypeBinary, {bytes(format::kTypeBinary, {0x00}),
                             bytes(format::kTypeBinary, {0x00, 0x00, 0x00, 0x01}),
                             bytes(format::kTypeBinary, {1, 2, 3, 4, 5, 6, 7, 8}),
                             bytes(format::kTypeBinary, {1, 2, 3, 4, 5, 6, 7, 8, 9}), bytes(format::kTypeBinary, {0xFF})}},
      {format::kTypeGuid, {guid("{00000000-0000-0000-0000-000000000000}"), guid("{00000001-0000-0000-0000-000000000000}"),
                           guid("{0000FFFF-0001-0000-0000-000000000000}"), guid("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}")}},
      {format::kTypeText, {text(u""), text(u" a"), text(u"A"), text(u"ab"), text(u"a-b"), text(u"\u00e1b"), text(u"b")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    const Column column = typedColumn(c.type);
    for (bool ascending : {true, false}) {
      std::vector<KeyBytes> keys;
      // Null goes in front here and at the back for descending, so that one loop over neighbours
      // checks its place too. Yes/No is left out because such a column holds no Null in Jet.
      if (c.type != format::kTypeBoolean && ascending) keys.push_back(encodeSegment(column, Value{}, true));
      for (const Value& value : c.ascending) {
        keys.push_back(encodeSegment(column, value, ascending));
        auto back = decodeSegment(column, keys.back(), ascending);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->length, keys.back().size());
        if (back->value) {
          EXPECT_EQ(encodeSegment(column, *back->value, ascending), keys.back());
        }
      }
      if (c.type != format::kTypeBoolean && !ascending) keys.push_back(encodeSegment(column, Value{}, false));
      // Values are listed in ascending order, so descending keys must fall from one to the next.
      // The last descending pair is the exception, as the Null key FF must be greater than the
      // value before it; Yes/No has no Null, so its last pair is compared like the others.
      for (std::size_t i = 1; i < keys.size(); ++i) {
        if (ascending) EXPECT_LT(keys[i - 1], keys[i]) << i;
        else if (i < keys.size() - 1 || c.type == format::kTypeBoolean) EXPECT_GT(keys[i - 1], keys[i]) << i;
        else EXPECT_LT(keys[i - 1], keys[i]) << "Null last";
      }
    }
  }
  // The four bytes are padded with zeros to a group of eight, and the closing 4 says how many of
  // them count. That keeps trailing zeros in a value distinct from padding.
  const Column binary = typedColumn(format::kTypeBinary);
  EXPECT_EQ(encodeSegment(binary, bytes(format::kTypeBinary, {0, 0, 0, 1}), true),
            (KeyBytes{0x7F, 0, 0, 0, 1, 0, 0, 0, 0, 4}));
  // 34550 as a double is 40 E0 DE C0 followed by zeros, high byte first; flipping the sign bit
  // turns 40 into C0.
  EXPECT_EQ(encodeSegment(typedColumn(format::kTypeDateTime), real(format::kTypeDateTime, 34550), true),
            (KeyBytes{0x7F, 0xC0, 0xE0, 0xDE, 0xC0, 0, 0, 0, 0}));
  const Column yesNo = typedColumn(format::kTypeBoolean);
  // Descending puts False, 80 00, before True, 80 FF, the reverse of the ascending order listed
  // above.
  EXPECT_EQ(encodeSegment(yesNo, integer(format::kTypeBoolean, 1), false), (KeyBytes{0x80, 0xFF}));
  EXPECT_EQ(encodeSegment(yesNo, integer(format::kTypeBoolean, 0), false), (KeyBytes{0x80, 0x00}));
  // A GUID keys in the order it is written, not the order the row keeps.
  KeyBytes g = encodeSegment(typedColumn(format::kTypeGuid), guid("{00112233-4455-6677-8899-AABBCCDDEEFF}"), true);
  // The sixteen bytes are split into two groups of eight. The 09 after the first says that more
  // follows, and the 08 after the second says that all eight count and the key ends.
  EXPECT_EQ(g, (KeyBytes{0x7F, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x09, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                         0xDD, 0xEE, 0xFF, 0x08}));
}

// Jet 4 keys decimals by a sign byte over the magnitude; descending inverts
// only positive values, so negatives stay first (Jet 4's own order).
TEST(IndexKey, DecimalsKeepJet4sOrder) {
  const Column c = typedColumn(format::kTypeNumeric, 2);
  // Each key is also decoded and compared with the row bytes it came from, so the ordering loops
  // below check the round trip for every number they use.
  auto key = [&](const char* s, bool ascending) {
    Value v;
    v.type = c.type;
    v.null = false;
    v.scale = 2;
    v.bytes = decimalToRow(*parseDecimal(s, 28, 2));
    KeyBytes k = encodeSegment(c, v, ascending);
    auto back = decodeSegment(c, k, ascending);
    EXPECT_TRUE(back && back->value && back->value->bytes == v.bytes) << s;
    return k;
  };
  const char* const ascending[] = {"-100", "-5", "-0.01", "0", "0.01", "5", "100"};
  for (std::size_t i = 1; i < std::size(ascending); ++i) EXPECT_LT(key(ascending[i - 1], true), key(ascending[i], true));
  // This is the expected order of the keys, not of the numbers: negatives come first with growing
  // magnitude, -0.01 before -100, and then the positives fall from 100 to 0.
  const char* const descending[] = {"-0.01", "-5", "-100", "100", "5", "0.01", "0"};
  for (std::size_t i = 1; i < std::size(descending); ++i) {
    EXPECT_LT(key(descending[i - 1], false), key(descending[i], false)) << descending[i];
  }
  // The 18 bytes are the flag, a sign byte of FF for a positive number, and 16 bytes of magnitude
  // with the lowest last.
  KeyBytes one = key("1", true);
  EXPECT_EQ(one.size(), 18u);
  EXPECT_EQ(one[1], 0xFF);
  EXPECT_EQ(one.back(), 100);  // 1.00 at two decimals
}

}  // namespace
}  // namespace lorvanta::jet

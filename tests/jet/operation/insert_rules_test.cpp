// The pieces of the insert on their own: text conversion per column type,
// the row layout (every row Access or the fixtures' writer stored re-encodes
// to the same bytes), and the allocation check on sound and damaged files.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "jet/base/error.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/value_convert.h"
#include "jet/operation/verify_allocation.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {
namespace {

using namespace testing;

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
    out += ' ';
  }
  return out;
}

Column column(std::uint8_t type) { return Column{.name = u"F", .type = type}; }

TEST(InsertRules, TextIsConvertedAsJetConvertsIt) {
  struct Case {
    std::uint8_t type;
    std::u16string text;
    bool ok;
    std::int64_t integer;
    double real;
  };
  const Case cases[] = {
      {format::kTypeLong, u" 42 ", true, 42, 0},
      {format::kTypeLong, u"-7", true, -7, 0},
      {format::kTypeLong, u"2.5", true, 2, 0},  // ties to even
      {format::kTypeLong, u"3.5", true, 4, 0},
      {format::kTypeLong, u"2147483648", false, 0, 0},
      {format::kTypeLong, u"12abc", false, 0, 0},
      {format::kTypeLong, u"", false, 0, 0},
      {format::kTypeByte, u"255", true, 255, 0},
      {format::kTypeByte, u"-1", false, 0, 0},
      {format::kTypeInteger, u"32768", false, 0, 0},
      {format::kTypeCurrency, u"1.23456", true, 12346, 0},
      {format::kTypeDouble, u"1e3", true, 0, 1000},
      {format::kTypeBoolean, u"Yes", true, 1, 0},
      {format::kTypeBoolean, u"false", true, 0, 0},
      {format::kTypeBoolean, u"-1", true, 1, 0},
      {format::kTypeBoolean, u"maybe", false, 0, 0},
      {format::kTypeDateTime, u"2015-06-30", true, 0, 42185},
      {format::kTypeDateTime, u"6/30/2015 12:00", true, 0, 42185.5},
      {format::kTypeDateTime, u"1899-12-29 06:00:00", true, 0, -1.25},
      {format::kTypeDateTime, u"2015-02-30", false, 0, 0},
      {format::kTypeDateTime, u"soon", false, 0, 0},
      {format::kTypeOle, u"x", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " as type " + std::to_string(c.type));
    if (!c.ok) {
      EXPECT_THROW(convertText(column(c.type), c.text), JetError);
      continue;
    }
    Value v = convertText(column(c.type), c.text);
    EXPECT_FALSE(v.null);
    EXPECT_EQ(v.integer, c.integer);
    EXPECT_NEAR(v.real, c.real, 1e-9);
  }
  EXPECT_EQ(convertText(column(format::kTypeText), u" Ab ").text, u" Ab ");
}

// Decoding a stored row and encoding it again gives its bytes back: the
// layout (column count, fixed area, var slots, trailer, null mask, text
// compression) is the one on disk. Rows with padding after an in-place
// update would differ; the fixtures have none.
TEST(InsertRules, StoredRowsReEncodeToTheirBytes) {
  LORVANTA_REQUIRE_FIXTURES();
  std::size_t compared = 0, padded = 0;
  for (const std::string& fixture : allFixtures()) {
    SCOPED_TRACE(fixture);
    std::unique_ptr<Database> db;
    try {
      db = openFixture(fixture);
    } catch (const JetError&) {
      continue;  // the password cases
    }
    for (const auto& entry : db->catalog().tables()) {
      Table t = db->table(entry.name);
      bool plain = true;
      // Long values, decimals and fixed-width text the insert refuses to write.
      for (const Column& c : t.def.columns) {
        plain = plain && !c.isLongValue() && c.type != format::kTypeNumeric && !(c.fixed() && c.type == format::kTypeText);
      }
      if (!plain) continue;
      scanRows(db->pager(), t.def, [&](const RowBytes& r) {
        if (r.bytes.size() < 2 || (r.bytes[0] | r.bytes[1] << 8) != t.def.maxColumns) return true;
        Row row = decodeRow(db->pager(), t.def, r);
        std::vector<std::uint8_t> again = encodeRow(t.def, row);
        if (again.size() < r.bytes.size()) {
          ++padded;  // shrunk by an update in place: zeros between the data and the trailer
          return true;
        }
        // Old rows keep the bytes of dropped fixed columns; new ones have zeros there.
        std::vector<std::uint8_t> stored(r.bytes.begin(), r.bytes.end());
        std::vector<bool> live(stored.size(), false);
        std::size_t fixedEnd = 2;
        for (const Column& c : t.def.columns) {
          if (!c.fixed() || c.type == format::kTypeBoolean) continue;
          const std::size_t from = 2 + c.fixedOffset, to = std::min(stored.size(), from + c.fixedWidth());
          for (std::size_t i = from; i < to; ++i) live[i] = true;
          fixedEnd = std::max(fixedEnd, to);
        }
        for (std::size_t i = 2; i < fixedEnd; ++i) {
          if (!live[i]) stored[i] = 0;
        }
        EXPECT_TRUE(std::equal(again.begin(), again.end(), stored.begin(), stored.end()))
            << "table " << std::string(entry.name.begin(), entry.name.end()) << " page " << r.location.page
            << " row " << int(r.location.row) << "\n stored  " << hex(r.bytes) << "\n encoded " << hex(again);
        ++compared;
        return true;
      });
    }
  }
  EXPECT_GT(compared, 20000u);
  EXPECT_LT(padded, compared / 100);
}

TEST(InsertRules, AllocationCheckPassesOnFixturesAndFindsAnOwnedPageMarkedFree) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const std::string& fixture : allFixtures()) {
    SCOPED_TRACE(fixture);
    std::unique_ptr<Database> db;
    try {
      db = openFixture(fixture);
    } catch (const JetError&) {
      continue;
    }
    VerifyReport report = verifyAllocation(*db);
    for (const auto& p : report.problems) ADD_FAILURE() << p;
  }
  // Mark the first data page of tblTabel free in the global map.
  auto bytes = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  std::uint32_t dataPage = 0;
  {
    auto db = openBytes(bytes);
    Table t = db->table(u"tblTabel");
    dataPage = readUsageMap(db->pager(), t.def.ownedPages).pages.at(0);
    UsageMap global = readUsageMap(db->pager(), MapRef{0, format::kGlobalMapPage}, true);
    ASSERT_EQ(global.startPage, 0u);
  }
  const std::size_t page1 = format::kPageSize;
  const std::size_t row0 = bytes[page1 + 14] | (bytes[page1 + 15] << 8);
  bytes[page1 + row0 + 5 + dataPage / 8] |= static_cast<std::uint8_t>(1u << (dataPage % 8));
  auto db = openBytes(bytes);
  VerifyReport report = verifyAllocation(*db);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("marked free"), std::string::npos) << report.problems[0];
}

}  // namespace
}  // namespace lorvanta::jet

// Every row the engine decodes equals what mdbtools' mdb-export prints, for
// every user table of every fixture. Values are normalised to mdb-export's
// formatting and its known quirks (binary and text cut at the first NUL,
// zero-length values printed as NULL, dates outside 1900..2700 not printed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "common/utf16.h"
#include "fixtures.h"
#include "jet/base/format.h"
#include "jet/structure/row.h"
#include "jet/structure/value_format.h"

namespace lorvanta::jet {
namespace {

using namespace testing;
using namespace format;

// The same marker is given to mdb-export and returned by exportForm. The control bytes around it
// keep a text that really says NULL from passing for a null.
const std::string kNull = "\x01NULL\x01";

std::string runExport(const std::filesystem::path& file, const std::u16string& table) {
  // Binary comes as hex digits to suit hexUpper, and dates in the layout that theirForm scans.
  std::string command = "mdb-export -H -b hex -T '%Y-%m-%d %H:%M:%S' -0 '" + kNull + "' '" +
                        file.string() + "' '" + toUtf8(table) + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// mdb-export's CSV: fields split at ',', quoted with '"' (doubled inside), rows at '\n'.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // any tells whether the current row has begun, so a last row without a newline is kept while a
  // final newline adds no empty row.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one, and the extra step skips its second half:
      // "a""b" gives a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') { field += '"'; ++i; }
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      // Set here too, so that a row made of just an empty quoted field counts as begun.
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field); field.clear(); any = true;
    } else if (c == '\n') {
      row.push_back(field); field.clear();
      rows.push_back(row); row.clear(); any = false;
    } else {
      field += c; any = true;
    }
  }
  if (any) { row.push_back(field); rows.push_back(row); }
  return rows;
}

// Writes the first n bytes; n must not exceed the size of the vector.
std::string hexUpper(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  std::string out;
  char b[3];
  for (std::size_t i = 0; i < n; ++i) { std::snprintf(b, sizeof b, "%02X", bytes[i]); out += b; }
  return out;
}

// A date is compared by time within a second: prefix "D" + seconds since 1899-12-30.
std::string dateKey(double ole) {
  double day = std::trunc(ole);
  // The whole part counts days, and the fraction is time forward within that day even when the
  // number is negative: -1.25 is -86400 + 21600 = -64800, that is 1899-12-29 06:00. Rounding then
  // removes the floating-point error.
  double seconds = day * 86400.0 + std::fabs(ole - day) * 86400.0;
  return "D" + std::to_string(std::llround(seconds));
}

// Turns a decoded value into the text expected from mdb-export, so most fields can be compared as
// plain strings.
std::string exportForm(const Column& c, const Value& v) {
  if (v.null) return kNull;
  char buf[64];
  switch (c.type) {
    case kTypeBoolean: return v.integer ? "1" : "0";
    case kTypeByte: case kTypeInteger: case kTypeLong: return std::to_string(v.integer);
    case kTypeCurrency: case kTypeSingle: case kTypeDouble: {
      Value copy = v;
      if (c.type == kTypeCurrency) return formatValue(copy);
      return formatValue(copy);
    }
    case kTypeDateTime: return dateKey(v.real);
    case kTypeBinary: {
      // Cut at the first zero byte: 0A 00 0B gives "0A", while a value starting with 00 has
      // nothing left and counts as null.
      std::size_t n = 0;
      while (n < v.bytes.size() && v.bytes[n] != 0) ++n;
      return n ? hexUpper(v.bytes, n) : kNull;
    }
    // Unlike binary columns, these are not cut at a zero byte.
    case kTypeOle: return v.bytes.empty() ? kNull : hexUpper(v.bytes, v.bytes.size());
    case kTypeText: case kTypeMemo: {
      // Without a NUL, find returns npos and substr keeps the whole text.
      std::u16string t = v.text.substr(0, v.text.find(u'\0'));
      return t.empty() ? kNull : toUtf8(t);
    }
    case kTypeGuid: {
      const auto& b = v.bytes;
      // The first three groups are stored little-endian, so their bytes are reversed here. The
      // last eight follow in stored order, as 16 digits without a dash between them.
      std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-", b[3], b[2], b[1], b[0],
                    b[5], b[4], b[7], b[6]);
      return std::string(buf) + hexUpper(std::vector<std::uint8_t>(b.begin() + 8, b.end()), 8) + "}";
    }
    case kTypeNumeric: {
      // Byte 0 holds the sign in its top bit. The 16 bytes after it are four words, the most
      // significant word first, but each word little-endian. The cast on the top byte keeps the
      // shift by 24 out of the sign bit of an int.
      unsigned __int128 magnitude = 0;
      for (int k = 0; k < 4; ++k) {
        std::uint32_t word = v.bytes[1 + 4 * k] | (v.bytes[2 + 4 * k] << 8) |
                             (v.bytes[3 + 4 * k] << 16) | (static_cast<std::uint32_t>(v.bytes[4 + 4 * k]) << 24);
        magnitude = (magnitude << 32) | word;
      }
      std::string digits;
      // The loop runs at least once, so zero gives "0".
      do { digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10))); magnitude /= 10; } while (magnitude);
      // Padding leaves at least one digit before the point: with scale 2, 12345 becomes "123.45",
      // and 5 becomes "005" and then "0.05".
      if (c.scale) {
        while (digits.size() <= c.scale) digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - c.scale, '.');
      }
      return ((v.bytes[0] & 0x80) ? "-" : "") + digits;
    }
    case kTypeFixedBinary: return kNull;  // mdb-export does not decode it
    default: return formatValue(v);
  }
}

// Only dates are rewritten, into the "D" form of dateKey; a field that does not scan as six
// numbers stays as it is.
std::string theirForm(const Column& c, const std::string& field) {
  if (c.type != kTypeDateTime || field == kNull) return field;
  int y, mo, d, h, mi, s;
  if (std::sscanf(field.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return field;
  // Day 0 is no calendar date. fieldsMatch accepts this marker against any value of ours, so such
  // fields are not compared.
  if (d == 0) return "OUT-OF-RANGE";
  // Days from civil (Howard Hinnant), then relative to 1899-12-30.
  y -= mo <= 2;
  // Years are counted from March, which puts the leap day last. 1900-01-01 becomes year 1899, era
  // 4, yoe 299, doy 306, doe 109513, and days 2, the distance from 1899-12-30. At 06:00 that gives
  // "D194400", as dateKey(2.25) does.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long long days = era * 146097 + doe - 719468 + 25569;
  return "D" + std::to_string(days * 86400 + h * 3600 + mi * 60 + s);
}

bool fieldsMatch(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  if (theirs == "OUT-OF-RANGE") return true;
  if (ours.size() > 1 && ours[0] == 'D' && theirs.size() > 1 && theirs[0] == 'D') {
    // Two dates may differ by one second, as the two sides can round a fraction differently.
    return std::llabs(std::stoll(ours.substr(1)) - std::stoll(theirs.substr(1))) <= 1;
  }
  return false;
}

TEST(ExportMatch, EveryRowOfEveryFixtureEqualsMdbExport) {
  LORVANTA_REQUIRE_FIXTURES();
  std::size_t tables = 0, rowsCompared = 0;
  for (const auto& fixture : allFixtures()) {
    auto db = openFixture(fixture);
    for (const auto& entry : db->catalog().tables()) {
      SCOPED_TRACE(fixture + " / " + toUtf8(entry.name));
      Table t = db->table(entry.name);
      std::vector<std::vector<std::string>> ours;
      scanRows(db->pager(), t.def, [&](const RowBytes& r) {
        Row row = decodeRow(db->pager(), t.def, r);
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < row.size(); ++i) fields.push_back(exportForm(t.def.columns[i], row[i]));
        ours.push_back(std::move(fields));
        return true;
      });
      auto theirs = parseCsv(runExport(fixturesDir() / fixture, entry.name));
      for (auto& row : theirs) {
        // Stops the test before the loop below could index past the columns.
        ASSERT_EQ(row.size(), t.def.columns.size());
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = theirForm(t.def.columns[i], row[i]);
      }
      // With equal counts, and each of our rows taking one row out of the pool, finding a partner
      // for all of ours also proves that mdb-export printed nothing extra.
      ASSERT_EQ(ours.size(), theirs.size());
      // Same multiset of rows: exact matches first, then field-wise for dates.
      std::multimap<std::vector<std::string>, bool> pool;
      // A multimap keeps identical rows apart, so duplicates have to occur equally often on both
      // sides.
      for (auto& row : theirs) pool.emplace(row, false);
      std::vector<std::vector<std::string>> left;
      for (auto& row : ours) {
        auto it = pool.find(row);
        // Erasing by iterator removes one entry; erasing by key would drop all its duplicates.
        if (it != pool.end()) pool.erase(it);
        else left.push_back(row);
      }
      for (const auto& row : left) {
        // A linear search, affordable because only rows without an exact partner get here.
        auto it = std::find_if(pool.begin(), pool.end(), [&](const auto& candidate) {
          for (std::size_t i = 0; i < row.size(); ++i) {
            if (!fieldsMatch(row[i], candidate.first[i])) return false;
          }
          return true;
        });
        if (it == pool.end()) {
          std::string shown;
          for (const auto& f : row) shown += "[" + f + "]";
          ADD_FAILURE() << "no mdb-export row equals " << shown;
        } else {
          pool.erase(it);
        }
      }
      ++tables;
      rowsCompared += ours.size();
    }
  }
  // Lower bounds, so that a run which found few fixtures or scanned no rows cannot pass.
  EXPECT_GE(tables, 20u);
  EXPECT_GT(rowsCompared, 20000u);
}

}  // namespace
}  // namespace lorvanta::jet

/*
 * Renders table contents as text lines from two sides, so that they can be compared line by line.
 * One side takes the values a table design supplies and formats them through expectedRows and
 * canonicalField. The other runs a reader through runCommand: the CSV of mdb-export is parsed and
 * reshaped into the same form, while the lines of read.mjs are taken as printed. Escaping and the
 * \N marker are common to the formatter and the CSV parser, so a change to one must be matched in
 * the other. A failed tool yields a line that says so, not an exception.
 */
#include "create_readers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/utf16.h"
#include "jet/base/decimal.h"
#include "jet/base/format.h"
#include "jet/structure/value_format.h"

namespace lorvanta::jet::testing {

// The shell runs the command, so arguments must already have gone through quoteArg. Status stays
// -1 when the pipe can't be opened, and is also -1 when the command did not exit normally, for
// example when a signal killed it.
CommandResult runCommand(const std::string& command) {
  CommandResult r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string quoteArg(const std::string& s) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Doubling the backslash keeps a text that really holds \N apart from the Null marker, as it
    // comes out as \\N. Tabs and newlines are escaped because they separate fields and rows.
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// OLE date to ISO 8601 in UTC (the readers take the stored date as UTC).
std::string isoDate(double ole) {
  // Day 25569 of the OLE count is 1970-01-01, so 25569.5 gives 43200000 ms, noon on that day.
  auto ms = static_cast<long long>(std::llround(ole * 86400000.0)) - 25569LL * 86400000LL;
  // Rounds down, also before 1970, so that rest is never negative: -1 ms gives day -1 and rest
  // 86399999, which is 23:59:59.999 on 1969-12-31.
  long long days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  long long rest = ms - days * 86400000;
  // Counts in eras of 400 years (146097 days) with years that start in March, which puts the leap
  // day last. January and February therefore belong to the previous year until y is raised below.
  long long z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  char out[8 * 21];  // room for seven numbers of any size
  std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ", y, m, d,
                rest / 3600000, rest / 60000 % 60, rest / 1000 % 60, rest % 1000);
  return out;
}

std::string currency(std::int64_t scaled) {
  std::string sign = scaled < 0 ? "-" : "";
  // Negating in unsigned arithmetic also works for the smallest int64. The sign is kept apart
  // because -5 would lose it in the division: it prints as -0.0005.
  unsigned long long a = scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
  char frac[8];
  std::snprintf(frac, sizeof frac, "%04llu", a % 10000);
  return sign + std::to_string(a / 10000) + "." + frac;
}

}  // namespace

std::string canonicalField(std::uint8_t type, const Value& v, bool zeroLengthIsNull) {
  // Comes before the Null test because a Boolean has no Null in this form: a Null one prints as 0.
  if (type == format::kTypeBoolean) return (!v.null && v.integer) ? "1" : "0";
  if (v.null) return "\\N";
  switch (type) {
    case format::kTypeText:
    case format::kTypeMemo:
      if (zeroLengthIsNull && v.text.empty()) return "\\N";
      return escaped(toUtf8(v.text));
    case format::kTypeCurrency: return currency(v.integer);
    case format::kTypeDateTime: return isoDate(v.real);
    case format::kTypeDouble:
    case format::kTypeSingle: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v.real);
      return std::string(buf, r.ptr);
    }
    case format::kTypeNumeric: return formatDecimal(decimalFromRow(v.bytes, v.scale));
    case format::kTypeGuid: {
      std::string g = formatGuid(v.bytes);  // {8-4-4-4-12}, as mdb-reader gives it: lower case, no braces
      for (char& ch : g) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return g.substr(1, 36);
    }
    default: return std::to_string(v.integer);
  }
}

std::vector<std::string> expectedRows(const create::TableDesign& table, bool zeroLengthIsNull) {
  std::vector<std::string> out;
  Row row;
  std::int64_t autonumber = 0;
  // Reading the rows drains the source until it returns false; a design without a source gives no
  // rows.
  while (table.rows && table.rows(row)) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      Value v = row[i];
      // A Null autonumber takes the highest value so far plus one, so Null, 10, Null becomes 1,
      // 10, 11. A lower explicit value does not move the counter back.
      if (table.columns[i].autonumber && v.null) v = create::integerValue(autonumber + 1);
      if (table.columns[i].autonumber) autonumber = std::max(autonumber, v.integer);
      if (i) line += '\t';
      line += canonicalField(table.columns[i].type, v, zeroLengthIsNull);
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> mdbExportRows(const std::filesystem::path& file, const std::string& table,
                                       const create::TableDesign& shape) {
  CommandResult r = runCommand("mdb-export -H -T '%Y-%m-%dT%H:%M:%S.000Z' " + quoteArg(file.string()) +
                               " " + quoteArg(table));
  std::vector<std::string> rows;
  if (r.status != 0) return {"mdb-export failed: " + r.output};
  // CSV with "" inside quoted fields; a quoted field may span lines.
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, wasQuoted = false;
  auto endField = [&] {
    // Only an unquoted empty field is Null; a quoted empty one stays an empty text. This is why
    // wasQuoted has to outlive quoted, which is already false when the field ends.
    fields.push_back(!wasQuoted && field.empty() ? "\\N" : escaped(field));
    field.clear();
    wasQuoted = false;
  };
  auto endRow = [&] {
    endField();
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string f = fields[i];
      if (i < shape.columns.size() && shape.columns[i].type == format::kTypeBoolean && f == "\\N") f = "0";
      // mdb-export prints a GUID as {8-4-4-16} in upper case.
      if (i < shape.columns.size() && shape.columns[i].type == format::kTypeGuid && f.size() == 37) {
        // Splits the last group of 16 into 4 and 12 and drops the braces: characters 1 to 23 are
        // 8-4-4-4, and the 12 from 24 on are the rest.
        f = f.substr(1, 23) + "-" + f.substr(24, 12);
        for (char& ch : f) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      line += (i ? "\t" : "") + f;
    }
    rows.push_back(line);
    fields.clear();
  };
  const std::string& s = r.output;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      // A doubled quote stands for one and must be tested before the closing quote; both
      // characters are consumed, so "a""b" reads as a"b.
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\n') {
      endRow();
    } else {
      field += c;
    }
  }
  return rows;
}

std::filesystem::path mdbReaderDir() { return LORVANTA_MDB_READER_DIR; }

std::vector<std::string> mdbReaderLines(const std::filesystem::path& file, const std::string& password) {
  std::string cmd = "node " + quoteArg((mdbReaderDir() / "read.mjs").string()) + " " + quoteArg(file.string());
  if (!password.empty()) cmd += " " + quoteArg(password);
  CommandResult r = runCommand(cmd);
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The marker goes in front and the output stays behind it, so a failure can be told from rows
  // and still shows its message.
  if (r.status != 0) lines.insert(lines.begin(), "mdb-reader failed");
  return lines;
}

}  // namespace lorvanta::jet::testing

/*
 * Converts between text, expression results and stored column values, choosing the conversion by
 * the column's type. Text for a column goes through convertText, which trims it, parses it with
 * the helpers above it and throws naming the column when it does not fit. Expression results are
 * mostly turned back into text and sent the same way, so defaults meet the same rounding and range
 * checks as typed values. expressionValueOf goes the opposite way, for rules that read a stored
 * field. Dates are kept throughout as a double counting days, with the time of day as the
 * fraction.
 */
#include "jet/operation/value_convert.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "common/utf16.h"
#include "jet/base/decimal.h"
#include "jet/base/error.h"
#include "jet/base/format.h"
#include "jet/base/text.h"
#include "jet/operation/expression.h"
#include "jet/structure/column_type.h"
#include "jet/structure/value_format.h"

namespace lorvanta::jet {

namespace {

using namespace format;

std::string typeName(std::uint8_t type) { return columnTypeName(type); }

[[noreturn]] void cannot(const Column& c, std::u16string_view text, const std::string& why = "") {
  throwError(ErrorKind::Unsupported, "The value '" + toUtf8(text) + "' cannot be stored in field '" +
                                         toUtf8(c.name) + "' (" + typeName(c.type) + ")" +
                                         (why.empty() ? "" : ": " + why) + ".");
}

// ASCII only: anything else makes the text unconvertible.
std::optional<std::string> narrowTrimmed(std::u16string_view text) {
  std::string s;
  for (char16_t ch : text) {
    if (ch > 0x7E) return std::nullopt;
    s.push_back(static_cast<char>(ch));
  }
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Words (AM, PM, Yes, No...) are ASCII: folded as Jet folds text.
std::string folded(std::string s) {
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(foldTextCase(static_cast<unsigned char>(c)));
  }
  return s;
}

std::optional<double> parseNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  std::string_view v = s;
  // from_chars does not accept a leading plus, so one is taken off here; a second one makes the
  // text no number.
  if (v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.front() == '+') return std::nullopt;
  // Keeps out words such as inf and nan, which from_chars would otherwise read as numbers.
  for (char c : v) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != 'e' && c != 'E') {
      return std::nullopt;
    }
  }
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  // The whole text has to be used: 1-2 passes the character test, but parsing stops after the 1. A
  // number too large for a double, such as 1e999, is reported through ec.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

double roundHalfEven(double d) {
  double r = std::nearbyint(d);  // the default rounding mode is to nearest, ties to even
  return r;
}

// Rounds before comparing with the bounds. With bounds 0 and 255, 255.4 becomes 255 and is
// accepted, while 255.5 becomes 256 and is refused; 2.5 gives 2 and 3.5 gives 4.
std::optional<std::int64_t> parseInteger(const std::string& s, std::int64_t low, std::int64_t high) {
  auto d = parseNumber(s);
  if (!d) return std::nullopt;
  double r = roundHalfEven(*d);
  if (r < static_cast<double>(low) || r > static_cast<double>(high)) return std::nullopt;
  return static_cast<std::int64_t>(r);
}

// Takes at most maxDigits digits off the front and leaves the rest in s: 12345 with a limit of 4
// yields 1234 and leaves 5. When there is no digit, both s and out stay as they were.
bool readInt(std::string_view& s, int& out, std::size_t maxDigits) {
  std::size_t n = 0;
  while (n < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
  if (n == 0) return false;
  std::from_chars(s.data(), s.data() + n, out);
  s.remove_prefix(n);
  return true;
}

bool eat(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

void skipBlanks(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

bool validDate(int y, int m, int d) {
  using namespace std::chrono;
  // ok() knows month lengths and leap years, so 2023-02-29 is refused and 2024-02-29 accepted.
  return y >= 100 && y <= 9999 && year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
}

// "h:mm[:ss] [AM|PM]"; fills seconds since midnight.
bool parseTime(std::string_view& s, int& seconds) {
  int h = 0, m = 0, sec = 0;
  if (!readInt(s, h, 2) || !eat(s, ':') || !readInt(s, m, 2)) return false;
  // Seconds may be left out, but a second colon must be followed by digits.
  if (eat(s, ':') && !readInt(s, sec, 2)) return false;
  skipBlanks(s);
  std::string rest = folded(std::string(s));
  if (rest == "AM" || rest == "PM") {
    if (h < 1 || h > 12) return false;
    // The remainder makes 12 AM hour 0 and 12 PM hour 12; 3 PM becomes 15.
    h = h % 12 + (rest == "PM" ? 12 : 0);
    // parseDate takes an empty rest as the sign that everything was read, so the AM or PM has to
    // be consumed here. Other trailing text stays in s and makes parseDate fail.
    s = {};
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  seconds = h * 3600 + m * 60 + sec;
  return true;
}

// Goes by the number of digits written, not by the value: 29 becomes 2029 and 30 becomes 1930, but
// 0029 stays 29, which validDate then refuses.
int fullYear(int y, std::size_t digits) {
  if (digits > 2) return y;
  return y < 30 ? 2000 + y : 1900 + y;
}

std::optional<double> parseDate(std::string s) {
  if (s.size() >= 2 && s.front() == '#' && s.back() == '#') s = s.substr(1, s.size() - 2);
  std::string_view v = s;
  // Day zero of the OLE calendar stands in when the text has only a time, so 6:00 gives 0.25.
  int y = 1899, mo = 12, d = 30, seconds = 0;
  bool haveDate = false;
  std::string_view probe = v;
  int a = 0;
  // Looks ahead on a copy: if the leading digits are not followed by a date separator, v is still
  // whole and goes to parseTime.
  if (readInt(probe, a, 4) && !probe.empty() && (probe.front() == '-' || probe.front() == '/')) {
    std::size_t firstDigits = v.size() - probe.size();
    char sep = probe.front();
    probe.remove_prefix(1);
    int b = 0, c = 0;
    if (!readInt(probe, b, 2) || !eat(probe, sep)) return std::nullopt;
    std::string_view beforeYear = probe;
    if (!readInt(probe, c, 4)) return std::nullopt;
    // With dashes the year comes first and needs four digits, so 1-2-2020 is refused rather than
    // guessed at.
    if (sep == '-' && firstDigits == 4) {
      y = a, mo = b, d = c;
    } else if (sep == '/') {
      mo = a, d = b, y = fullYear(c, beforeYear.size() - probe.size());
    } else {
      return std::nullopt;
    }
    if (!validDate(y, mo, d)) return std::nullopt;
    haveDate = true;
    v = probe;
    skipBlanks(v);
    if (!v.empty() && v.front() == 'T' && sep == '-') v.remove_prefix(1);
  }
  if (!v.empty() && !parseTime(v, seconds)) return std::nullopt;
  // Text left over after the time makes the whole value invalid. Empty text, or nothing between
  // the two # signs, must not pass as midnight of day zero.
  if (!v.empty() || (!haveDate && s.empty())) return std::nullopt;
  return oleDate(y, mo, d, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::optional<std::vector<std::uint8_t>> parseGuid(std::string s) {
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36) return std::nullopt;
  std::string hex;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return std::nullopt;
    } else if (!std::isxdigit(static_cast<unsigned char>(s[i]))) {
      return std::nullopt;
    } else {
      hex.push_back(s[i]);
    }
  }
  std::vector<std::uint8_t> b(16);
  // By now hex holds exactly 32 checked digits, 36 characters less 4 dashes, so stoi cannot fail.
  for (std::size_t i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  // The first three groups are stored with their low byte first, the last eight bytes in written
  // order: 00112233-4455-6677 becomes 33 22 11 00 55 44 77 66.
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
  std::swap(b[4], b[5]);
  std::swap(b[6], b[7]);
  return b;
}

// A computed number, every digit kept, on its way to another number type.
std::string numberText(double d) {
  char buf[40];
  // Seventeen significant digits let a double be read back as the same value; 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17G", d);
  return buf;
}

}  // namespace

double oleDate(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
  const sys_days epoch{std::chrono::year{1899} / 12 / 30};
  const double days = static_cast<double>((date - epoch).count());
  const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Before day zero the time is still counted away from zero: 1899-12-29 06:00 is -1.25, not
  // -0.75.
  return days < 0 ? days - fraction : days + fraction;
}

std::optional<double> parseDateText(std::u16string_view text) {
  auto s = narrowTrimmed(text);
  if (!s) return std::nullopt;
  return parseDate(*s);
}

double oleDateNow() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The tm structure counts years from 1900 and months from 0.
  return oleDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                 local.tm_sec);
}

Value convertText(const Column& c, std::u16string_view text) {
  Value v;
  v.type = c.type;
  v.null = false;
  const ColumnTypeInfo* t = columnTypeInfo(c.type);
  if (!t) cannot(c, text, "this engine does not convert text for this type");
  // Comes before the trimming, because a text column keeps blanks and non-ASCII characters as
  // given.
  if (t->kind == ValueKind::Text) {
    v.text = std::u16string(text);
    return v;
  }
  auto s = narrowTrimmed(text);
  if (!s) cannot(c, text);
  switch (t->kind) {
    case ValueKind::YesNo: {
      // Words are tried first, then numbers, where anything but zero means Yes: 0.5 and -1 both
      // store 1.
      const std::string word = folded(*s);
      if (word == "TRUE" || word == "YES" || word == "ON") v.integer = 1;
      else if (word == "FALSE" || word == "NO" || word == "OFF") v.integer = 0;
      else if (auto d = parseNumber(*s)) v.integer = *d != 0 ? 1 : 0;
      else cannot(c, text);
      return v;
    }
    case ValueKind::Unsigned:
    case ValueKind::Signed: {
      auto i = parseInteger(*s, t->low, t->high);
      // Parsed again only to choose the message: a number outside the bounds is told apart from
      // text that is no number.
      if (!i) cannot(c, text, parseNumber(*s) ? "the number is out of range" : "");
      v.integer = *i;
      return v;
    }
    case ValueKind::Money: {
      auto d = parseNumber(*s);
      // The limit keeps the product below within 64 bits. Money is stored as ten-thousandths, so
      // 1.23456 becomes 12345.6 and is stored as 12346.
      if (!d || std::fabs(*d) > 922337203685477.0) cannot(c, text);
      v.integer = static_cast<std::int64_t>(roundHalfEven(*d * 10000.0));
      return v;
    }
    case ValueKind::Float: {
      auto d = parseNumber(*s);
      const bool single = t->fixedWidth == 4;
      if (!d || (single && std::fabs(*d) > 3.402823466e38)) cannot(c, text);
      // -0 is stored as 0, as Jet stores it.
      v.real = (single ? static_cast<double>(static_cast<float>(*d)) : *d) + 0.0;
      return v;
    }
    case ValueKind::Date: {
      auto d = parseDate(*s);
      if (!d) cannot(c, text, "not a date or time");
      v.real = *d;
      return v;
    }
    case ValueKind::Decimal: {
      auto d = parseDecimal(*s, c.precision, c.scale);
      if (!d) cannot(c, text, "not a number of at most " + std::to_string(c.precision) + " digits, " +
                                  std::to_string(c.scale) + " of them decimals");
      v.bytes = decimalToRow(*d);
      v.scale = c.scale;
      return v;
    }
    case ValueKind::Guid: {
      auto g = parseGuid(*s);
      if (!g) cannot(c, text);
      v.bytes = *g;
      return v;
    }
    default:
      cannot(c, text, "this engine does not convert text for this type");
  }
}

Value convertExpressionValue(const Column& c, const ExprValue& e) {
  Value v;
  v.type = c.type;
  switch (e.kind) {
    case ExprValue::Kind::Null: return v;
    case ExprValue::Kind::Text: return convertText(c, e.text);
    case ExprValue::Kind::Number:
      // Whole numbers may go into a text column; 1.5 may not.
      if (c.isText() && e.number != std::trunc(e.number)) {
        cannot(c, fromUtf8(e.literal.empty() ? numberText(e.number) : e.literal),
               "a fraction as text depends on the regional number format");
      }
      // The literal is preferred to the double because it keeps the digits as written: 0.1 reaches
      // a decimal column as 0.1, without the extra digits numberText would give it.
      if (!e.literal.empty()) return convertText(c, fromUtf8(e.literal));
      return convertText(c, fromUtf8(numberText(e.number)));
    case ExprValue::Kind::Boolean:
      if (c.type == kTypeBoolean) {
        v.null = false;
        v.integer = e.number != 0 ? 1 : 0;
        return v;
      }
      if (c.isText()) cannot(c, e.number ? u"True" : u"False", "a Yes/No value is not stored as text here");
      // True reaches a numeric column as -1, although a Yes/No column stores it as 1.
      return convertText(c, e.number ? u"-1" : u"0");
    case ExprValue::Kind::Date:
      if (c.type == kTypeDateTime) {
        v.null = false;
        v.real = e.number;
        return v;
      }
      if (c.isText()) cannot(c, fromUtf8(numberText(e.number)), "a date as text depends on the regional date format");
      // Other types get the day count as a number, so an integer column turns 2.5 into 2.
      return convertText(c, fromUtf8(numberText(e.number)));
  }
  return v;
}

ExprValue expressionValueOf(const Column& c, const Value& v) {
  ExprValue e;
  // Tested before the type, so a field of an unsupported type throws only when it holds a value.
  if (v.null) return e;
  const ColumnTypeInfo* t = columnTypeInfo(c.type);
  // A type without an entry in the type table is treated as Object and ends in the error below.
  switch (t ? t->kind : ValueKind::Object) {
    // The stored 1 becomes -1, the same True that convertExpressionValue hands to numeric columns.
    case ValueKind::YesNo: e.kind = ExprValue::Kind::Boolean; e.number = v.integer ? -1 : 0; return e;
    case ValueKind::Unsigned: case ValueKind::Signed:
      e.kind = ExprValue::Kind::Number;
      e.number = static_cast<double>(v.integer);
      return e;
    case ValueKind::Money:
      e.kind = ExprValue::Kind::Number;
      e.number = static_cast<double>(v.integer) / 10000.0;
      return e;
    case ValueKind::Float: e.kind = ExprValue::Kind::Number; e.number = v.real; return e;
    case ValueKind::Date: e.kind = ExprValue::Kind::Date; e.number = v.real; return e;
    case ValueKind::Decimal:
      e.kind = ExprValue::Kind::Number;
      e.number = decimalToDouble(decimalFromRow(v.bytes, c.scale));
      return e;
    case ValueKind::Text: e.kind = ExprValue::Kind::Text; e.text = v.text; return e;
    case ValueKind::Guid: e.kind = ExprValue::Kind::Text; e.text = fromUtf8(formatGuid(v.bytes)); return e;
    default:
      throwError(ErrorKind::Unsupported, "The field '" + toUtf8(c.name) + "' (" + typeName(c.type) +
                                             ") cannot take part in an expression.");
  }
}

}  // namespace lorvanta::jet

/*
 * Renders stored column values as text. formatValue picks the form by the column type's kind and
 * leans on helpers for dates, GUIDs and hex; a type it does not know, or a decimal of unexpected
 * size, is shown as hex. Dates pass from an OLE day number through oleDateToCivil to a day count
 * from 1970 and then to year, month and day.
 */
#include "jet/structure/value_format.h"

#include <cmath>
#include <cstdio>

#include "common/utf16.h"
#include "jet/base/decimal.h"
#include "jet/base/format.h"
#include "jet/structure/column_type.h"

namespace lorvanta::jet {

using namespace format;

namespace {

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void civilFromDays(long long z, int& y, int& m, int& d) {
  // Moves the origin to 1 March of year 0, so that a leap day ends its year, and splits the count
  // into 400-year eras of 146097 days. For z = 0 this gives era 4, year 369 of the era and day
  // 306, which is 1 January 1970.
  z += 719468;
  // Division truncates toward zero, so negative counts are shifted first to round down to the
  // earlier era.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next civil year.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char buf[3];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

}  // namespace

CivilTime oleDateToCivil(double ole) {
  CivilTime t;
  // Non-finite or huge values return a zeroed time, which also keeps the cast to long long in
  // range.
  if (!std::isfinite(ole) || std::fabs(ole) > 3.0e6) return t;
  double day = std::trunc(ole);
  // The sign applies to the day alone: -1.25 is day -1 plus a quarter, or 1899-12-29 06:00.
  double fraction = std::fabs(ole - day);
  long long seconds = std::llround(fraction * 86400.0);
  long long days = static_cast<long long>(day);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += ole < 0 ? -1 : 1;
  }
  civilFromDays(days - 25569, t.year, t.month, t.day);  // 1899-12-30 is day -25569
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

std::string formatGuid(const std::vector<std::uint8_t>& b) {
  if (b.size() != 16) return hex(b);
  // The first three groups are stored little-endian.
  const std::vector<std::uint8_t> order = {b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6]};
  std::string h = hex(order) + hex(std::vector<std::uint8_t>(b.begin() + 8, b.end()));
  return "{" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
         h.substr(20) + "}";
}

std::string formatValue(const Value& v) {
  if (v.null) return "NULL";
  char buf[64];
  const ColumnTypeInfo* t = columnTypeInfo(v.type);
  // When the type is unknown `t` is null and the default case runs, so the Float case can use `t`
  // freely.
  switch (t ? t->kind : ValueKind::Binary) {
    case ValueKind::YesNo: return v.integer ? "True" : "False";
    case ValueKind::Unsigned: case ValueKind::Signed: return std::to_string(v.integer);
    case ValueKind::Money: {
      // Negated as unsigned, because the lowest 64-bit value has no positive counterpart. The sign
      // is printed apart, since -5 / 10000 would lose it: -5 prints as -0.0005.
      std::uint64_t magnitude = v.integer < 0 ? 0 - static_cast<std::uint64_t>(v.integer)
                                              : static_cast<std::uint64_t>(v.integer);
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v.integer < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 10000),
                    static_cast<unsigned long long>(magnitude % 10000));
      return buf;
    }
    case ValueKind::Float: std::snprintf(buf, sizeof buf, t->fixedWidth == 4 ? "%.8g" : "%.16g", v.real); return buf;
    case ValueKind::Date: {
      CivilTime c = oleDateToCivil(v.real);
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                    c.hour, c.minute, c.second);
      return buf;
    }
    case ValueKind::Decimal:
      if (v.bytes.size() != kDecimalBytes) return hex(v.bytes);
      return formatDecimal(decimalFromRow(v.bytes, v.scale));
    case ValueKind::Text:
      if (v.longValueSkipped) return "(memo, " + std::to_string(v.longValueLength) + " bytes)";
      return toUtf8(v.text);
    default:
      if (v.longValueSkipped) return "(long value, " + std::to_string(v.longValueLength) + " bytes)";
      return hex(v.bytes);
  }
}

}  // namespace lorvanta::jet

// The values of a new row before it is written: assignments, defaults, and
// the column rules Jet checks on Update.
#include <cmath>
#include <random>

#include "common/utf16.h"
#include "jet/error.h"
#include "jet/row.h"
#include "jet/row_insert.h"
#include "jet/value_convert.h"

namespace lorvanta::jet {

namespace {

using namespace format;

std::string fieldName(const Table& t, const Column& c) { return "'" + toUtf8(t.entry.name) + "." + toUtf8(c.name) + "'"; }

// Callers pass the expression as stored, with any leading equals sign, so the message shows what
// the table holds.
[[noreturn]] void refuseDefault(const Table& t, const Column& c, const std::u16string& expression) {
  throwError(ErrorKind::Unsupported, "The default value '" + toUtf8(expression) + "' of field " +
                                         fieldName(t, c) +
                                         " is an expression this engine cannot evaluate; nothing was written.");
}

// Strips spaces and tabs only; line breaks stay. A string of blanks becomes empty.
std::u16string trim(std::u16string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
  return std::u16string(s.substr(a, b - a));
}

std::string lowerAscii(std::u16string_view s) {
  std::string out;
  for (char16_t ch : s) {
    // One character outside this range empties the whole result, so such text matches no keyword.
    // The test also keeps the argument of tolower in its valid range.
    if (ch > 0x7E) return {};
    out.push_back(static_cast<char>(std::tolower(static_cast<int>(ch))));
  }
  return out;
}

// "text" or 'text' with the quote doubled inside; nothing when not one literal.
std::optional<std::u16string> stringLiteral(const std::u16string& s) {
  if (s.size() < 2 || (s.front() != u'"' && s.front() != u'\'') || s.back() != s.front()) return std::nullopt;
  const char16_t q = s.front();
  std::u16string out;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == q) {
      // A single quote mark inside means more than one literal, so \"a\" & \"b\" is not taken for
      // text although it starts and ends with a quote. The first half of the test keeps the
      // closing quote from counting as part of a doubled pair.
      if (i + 2 >= s.size() || s[i + 1] != q) return std::nullopt;
      ++i;
    }
    out.push_back(s[i]);
  }
  return out;
}

// Accepts digits, dots and a leading sign, with at least one digit. Exponents and hexadecimal
// forms fail; convertText does the real conversion.
bool isNumberLiteral(const std::u16string& s) {
  if (s.empty()) return false;
  bool digit = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t ch = s[i];
    if (ch >= u'0' && ch <= u'9') digit = true;
    else if (!(ch == u'.' || ((ch == u'-' || ch == u'+') && i == 0))) return false;
  }
  return digit;
}

Value nullOf(const Column& c) {
  Value v;
  v.type = c.type;
  return v;
}

// Tries the forms in turn: empty, Null, quoted text, number, truth word, date function. Whatever
// matches none is refused rather than stored as text, since it may be an expression to evaluate.
Value defaultValue(const Table& t, const Column& c, const std::u16string& stored, double now) {
  std::u16string e = trim(stored);
  if (!e.empty() && e.front() == u'=') e = trim(std::u16string_view(e).substr(1));
  // An equals sign with nothing after it also ends here and gives Null.
  if (e.empty()) return nullOf(c);
  const std::string word = lowerAscii(e);
  if (word == "null") return nullOf(c);
  // A quoted default serves other column types too, because convertText turns it into the column's
  // own type.
  if (auto text = stringLiteral(e)) {
    try {
      return convertText(c, *text);
    } catch (const JetError&) {
      refuseDefault(t, c, stored);
    }
  }
  // A bare number for a text or memo column is not converted; it falls through to the refusal at
  // the end.
  if (isNumberLiteral(e) && c.type != kTypeText && c.type != kTypeMemo) {
    try {
      return convertText(c, e);
    } catch (const JetError&) {
      refuseDefault(t, c, stored);
    }
  }
  const bool truth = word == "true" || word == "yes" || word == "on";
  const bool falsity = word == "false" || word == "no" || word == "off";
  if (truth || falsity) {
    Value v = nullOf(c);
    v.null = false;
    switch (c.type) {
      case kTypeBoolean: v.integer = truth ? 1 : 0; return v;
      // A byte cannot hold -1, so True leaves the switch and is refused, while False is stored as
      // 0.
      case kTypeByte: if (truth) break; v.integer = 0; return v;
      case kTypeInteger: case kTypeLong: v.integer = truth ? -1 : 0; return v;
      // Currency is an integer scaled by 10000, so this is -1.
      case kTypeCurrency: v.integer = truth ? -10000 : 0; return v;
      case kTypeSingle: case kTypeDouble: v.real = truth ? -1 : 0; return v;
      default: break;
    }
    refuseDefault(t, c, stored);
  }
  if (word == "date()" || word == "now()" || word == "time()") {
    if (c.type != kTypeDateTime) refuseDefault(t, c, stored);
    Value v = nullOf(c);
    v.null = false;
    const double day = std::trunc(now);
    // For 45000.75 the day is 45000 and the time 0.75. For -1.25 they are -1 and 0.25: trunc goes
    // towards zero and fabs drops the sign.
    const double time = std::fabs(now - day);
    v.real = word == "now()" ? now : word == "date()" ? day : time;
    return v;
  }
  refuseDefault(t, c, stored);
}

std::uint32_t nextAutonumber(Pager& pager, const Table& t, const Column& c, bool scan) {
  std::int64_t highest = static_cast<std::int32_t>(t.def.lastAutonumber);
  // The scan covers rows whose numbers have run ahead of the stored counter: with a counter of 41
  // and a row holding 57, the next number is 58.
  if (scan) scanRows(pager, t.def, [&](const RowBytes& r) {
    Value v = decodeColumn(pager, t.def, r, c, LongValues::Skip);
    if (!v.null && v.integer > highest) highest = v.integer;
    return true;
  });
  // A negative counter or a table of negative numbers starts again at 1.
  if (highest < 0) highest = 0;
  // Stops while the next number still fits a signed 32-bit column.
  if (highest >= INT32_MAX) {
    throwError(ErrorKind::Unsupported, "The autonumber of field " + fieldName(t, c) + " has reached its largest value.");
  }
  return static_cast<std::uint32_t>(highest + 1);
}

Value randomGuid(const Column& c) {
  std::random_device device;
  Value v = nullOf(c);
  v.null = false;
  v.bytes.resize(16);
  for (auto& b : v.bytes) b = static_cast<std::uint8_t>(device());
  v.bytes[7] = static_cast<std::uint8_t>((v.bytes[7] & 0x0F) | 0x40);  // version 4, little-endian group
  // Sets the top two bits to 10, the variant that goes with the version: 0xFF becomes 0xBF.
  v.bytes[8] = static_cast<std::uint8_t>((v.bytes[8] & 0x3F) | 0x80);
  return v;
}

void checkValue(const Table& t, const Column& c, const Value& v) {
  const ColumnRules rules = t.rulesFor(c);
  // Yes/No columns skip the Null rules, since completeRow has already turned their Null into
  // False.
  if (v.null && c.type != kTypeBoolean) {
    if (rules.required) {
      throwError(ErrorKind::Unsupported, "The field " + fieldName(t, c) +
                                             " cannot contain a Null value because the Required property "
                                             "for this field is set to True. Enter a value in this field.");
    }
    return;
  }
  if (c.isText() && v.text.empty() && !rules.allowZeroLength) {
    throwError(ErrorKind::Unsupported, "The field " + fieldName(t, c) + " cannot be a zero-length string.");
  }
  // The column length is in bytes at two per UTF-16 unit, so a length of 100 allows 50 characters,
  // whether or not the text is later compressed.
  if (c.type == kTypeText && v.text.size() * 2 > c.length) {
    throwError(ErrorKind::Unsupported, "The field " + fieldName(t, c) +
                                           " is too small to accept the amount of data you attempted to add (" +
                                           std::to_string(v.text.size()) + " characters for " +
                                           std::to_string(c.length / 2) + ").");
  }
  if (c.type == kTypeBinary && v.bytes.size() > c.length) {
    throwError(ErrorKind::Unsupported, "The field " + fieldName(t, c) +
                                           " is too small to accept the amount of data you attempted to add.");
  }
}

}  // namespace

NewRow startRow(const Table& table) {
  NewRow row;
  // One empty slot per column. An empty slot means \"not assigned\" and gets the default later,
  // whereas an assigned Null stays Null.
  row.assigned.resize(table.def.columns.size());
  return row;
}

void assignText(const Table& table, NewRow& row, std::u16string_view field, std::u16string_view text) {
  const Column* c = table.def.findColumn(field);
  if (!c) {
    throwError(ErrorKind::NotFound, "Item cannot be found in the collection corresponding to the requested "
                                    "name or ordinal: there is no field '" + toUtf8(field) + "' in table '" +
                                        toUtf8(table.entry.name) + "'.");
  }
  if (c->autonumber()) {
    throwError(ErrorKind::Unsupported, "Field " + fieldName(table, *c) + " is an AutoNumber and cannot be updated.");
  }
  // Lets a NewRow that did not come from startRow be used as well.
  row.assigned.resize(table.def.columns.size());
  // The column's position comes from its address within the columns vector; assigning a field
  // twice keeps the later value.
  row.assigned[static_cast<std::size_t>(c - table.def.columns.data())] = convertText(*c, text);
}

// Builds one value per column in definition order, which encodeRow relies on. An assigned value
// wins, then an autonumber, then the default, then Null. Nothing is staged here, so a throw costs
// the caller no more than this row.
Row completeRow(Pager& pager, const Table& t, const NewRow& assigned, double now,
                std::optional<std::uint32_t>& autonumber, bool scanForAutonumber) {
  // A rule on the table or on any of its fields stops the insert, even if that field is not
  // assigned, because a default could break it too.
  for (const auto& object : t.properties.objects) {
    const Property* rule = object.find(u"ValidationRule");
    if (rule && !trim(propertyText(*rule)).empty()) {
      throwError(ErrorKind::Unsupported,
                 (object.objectName.empty() ? "Table '" + toUtf8(t.entry.name) + "'"
                                            : "Field '" + toUtf8(t.entry.name) + "." + toUtf8(object.objectName) + "'") +
                     " has the validation rule '" + toUtf8(propertyText(*rule)) +
                     "', which this engine cannot check; nothing was written.");
    }
  }
  Row row;
  // Stays empty unless this row is issued a number, which tells the caller whether to move the
  // counter.
  autonumber.reset();
  for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
    const Column& c = t.def.columns[i];
    // A NewRow shorter than the column list is accepted; the missing tail counts as unassigned.
    if (i < assigned.assigned.size() && assigned.assigned[i]) {
      row.push_back(*assigned.assigned[i]);
    } else if (c.autonumber() && c.type == kTypeLong) {
      // The number is only proposed. The table's counter moves in RowBatch::insert after the row
      // is placed, so a row refused before that uses up no number.
      autonumber = nextAutonumber(pager, t, c, scanForAutonumber);
      Value v = nullOf(c);
      v.null = false;
      v.integer = *autonumber;
      row.push_back(v);
    } else if (c.autonumber() && c.type == kTypeGuid) {
      row.push_back(randomGuid(c));
    } else if (c.autonumber()) {
      throwError(ErrorKind::Unsupported, "Field " + fieldName(t, c) + " is an autonumber of a kind this engine cannot issue.");
    } else if (auto d = t.rulesFor(c).defaultValue) {
      row.push_back(defaultValue(t, c, *d, now));
    } else {
      row.push_back(nullOf(c));
    }
    // Has to come before checkValue, which treats a Null in other columns as subject to Required.
    if (c.type == kTypeBoolean && row.back().null) {
      row.back().null = false;
      row.back().integer = 0;
    }
    checkValue(t, c, row.back());
  }
  return row;
}

}  // namespace lorvanta::jet

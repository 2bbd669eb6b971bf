/*
 * Builds a complete row from the values a caller has assigned. startRow makes an empty slot per
 * column, assignText converts text into a slot, and completeRow walks the columns in definition
 * order and fills the gaps from autonumbers, defaults or Null. Each finished value passes
 * checkValue, and the whole row then goes to checkValidationRules. Failures are thrown, so the
 * caller gets a full, checked row or none.
 */
#include "jet/operation/new_row.h"

#include <cmath>
#include <random>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/operation/expression.h"
#include "jet/operation/row_rules.h"
#include "jet/operation/value_convert.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

namespace {

using namespace format;

std::string fieldName(const Table& t, const Column& c) { return "'" + toUtf8(t.entry.name) + "." + toUtf8(c.name) + "'"; }

[[noreturn]] void refuseDefault(const Table& t, const Column& c, const std::u16string& expression,
                               const std::string& why) {
  throwError(ErrorKind::Unsupported, "The default value '" + toUtf8(expression) + "' of field " +
                                         fieldName(t, c) + " is an expression this engine cannot evaluate (" +
                                         why + "); nothing was written.");
}

std::u16string trim(std::u16string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
  return std::u16string(s.substr(a, b - a));
}

// A fresh Value counts as Null, so code that fills one in must also clear null, as randomGuid
// does.
Value nullOf(const Column& c) {
  Value v;
  v.type = c.type;
  return v;
}

// Access stores a default as typed, with or without a leading "=".
Value defaultValue(const Table& t, const Column& c, const std::u16string& stored, double now) {
  // Blanks are removed on both sides of the "=", so " = Date()" is parsed as Date(). A lone "="
  // leaves nothing and means Null, as does an empty default.
  std::u16string e = trim(stored);
  if (!e.empty() && e.front() == u'=') e = trim(std::u16string_view(e).substr(1));
  if (e.empty()) return nullOf(c);
  try {
    ExprContext context;
    context.now = now;
    return convertExpressionValue(c, Expression::parse(e).evaluate(context));
  } catch (const JetError& error) {
    refuseDefault(t, c, stored, error.what());
  }
}

// Starts from the counter in the table definition, read as signed, and with scan also looks at the
// stored rows: a counter of 41 and a row holding 57 give 58. Negative values are raised to 0, so
// numbering starts at 1. The 64-bit type lets the limit be tested without overflow.
std::uint32_t nextAutonumber(Pager& pager, const Table& t, const Column& c, bool scan) {
  std::int64_t highest = static_cast<std::int32_t>(t.def.lastAutonumber);
  if (scan) scanRows(pager, t.def, [&](const RowBytes& r) {
    Value v = decodeColumn(pager, t.def, r, c, LongValues::Skip);
    if (!v.null && v.integer > highest) highest = v.integer;
    return true;
  });
  if (highest < 0) highest = 0;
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
  // Sets the top two bits to 10, the usual GUID variant: 0xFF becomes 0xBF.
  v.bytes[8] = static_cast<std::uint8_t>((v.bytes[8] & 0x3F) | 0x80);
  return v;
}

// A Null is settled first, so the length tests below see only real values.
void checkValue(const Table& t, const Column& c, const Value& v) {
  const ColumnRules rules = t.rulesFor(c);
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
  // c.length is in bytes at two per character: a length of 100 holds 50 characters, and a 51st is
  // refused.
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
  // Makes room for a NewRow that did not come from startRow, so the slot index below is valid.
  row.assigned.resize(table.def.columns.size());
  row.assigned[static_cast<std::size_t>(c - table.def.columns.data())] = convertText(*c, text);
}

// autonumber is set only when a Long autonumber is issued here and stays empty otherwise, GUIDs
// included. The values come out in the order of the columns, which index planning relies on.
Row completeRow(Pager& pager, const Table& t, const NewRow& assigned, double now,
                std::optional<std::uint32_t>& autonumber, bool scanForAutonumber) {
  Row row;
  autonumber.reset();
  for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
    const Column& c = t.def.columns[i];
    // An assigned slot wins even if it holds Null, so the default applies only to columns that
    // were never assigned.
    if (i < assigned.assigned.size() && assigned.assigned[i]) {
      row.push_back(*assigned.assigned[i]);
    } else if (c.autonumber() && c.type == kTypeLong) {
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
    // A Yes/No column ends up False rather than Null. This has to come before checkValue and the
    // validation rules, so that they see the final value.
    if (c.type == kTypeBoolean && row.back().null) {
      row.back().null = false;
      row.back().integer = 0;
    }
    checkValue(t, c, row.back());
  }
  // Runs after the loop because only then does every column have its value.
  checkValidationRules(t, row, now);
  return row;
}

}  // namespace lorvanta::jet

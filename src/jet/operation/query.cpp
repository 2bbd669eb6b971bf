/*
 * Answers a parsed query in three steps: the conditions are tied to the table's columns and
 * refused where they cannot be compared, an index prefix is sought from them, and rows are
 * gathered from that index or from a full scan. The index only narrows the candidates. Both paths
 * pass each row through the same match test, so a prefix that covers only some of the conditions
 * cannot let a wrong row in.
 */
#include "jet/operation/query.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

using namespace format;

namespace {

bool isInteger(std::uint8_t type) {
  return type == kTypeByte || type == kTypeInteger || type == kTypeLong;
}

// A text value as Jet converts it for an integer column: optional blanks and sign.
std::optional<std::int64_t> parseInteger(const std::u16string& text) {
  std::string s = toUtf8(text);
  auto first = s.find_first_not_of(' ');
  auto last = s.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  s = s.substr(first, last - first + 1);
  // from_chars accepts a leading minus but not a plus, so the plus is removed first.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up: "12a" and "1.5" give nothing, as does a number too large for
  // 64 bits.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Points into the table definition and the query, so both must stay in place while the conditions
// are in use.
struct BoundCondition {
  const Column* column;
  const std::u16string* text;
};

std::vector<BoundCondition> bind(const Table& table, const SelectQuery& query) {
  std::vector<BoundCondition> bound;
  for (const auto& c : query.conditions) {
    const Column* column = table.def.findColumn(c.column);
    if (!column) {
      throwError(ErrorKind::NotFound, "The column '" + toUtf8(c.column) + "' does not exist in table '" +
                                          toUtf8(table.entry.name) + "'.");
    }
    if (!column->isText() && !isInteger(column->type)) {
      throwError(ErrorKind::Query, "Comparing column '" + toUtf8(column->name) +
                                       "' with a text value is not supported for its type.");
    }
    // Refusing such text here is what lets literalValue dereference the parsed number unchecked.
    if (isInteger(column->type) && !parseInteger(c.value)) {
      throwError(ErrorKind::Query, "Data type mismatch in criteria expression: column '" +
                                       toUtf8(column->name) + "' holds numbers.");
    }
    bound.push_back({column, &c.value});
  }
  return bound;
}

// With no conditions every row matches, which is how a query without WHERE returns the table.
bool rowMatches(Pager& pager, const TableDef& t, const RowBytes& row,
                const std::vector<BoundCondition>& conditions) {
  for (const auto& c : conditions) {
    if (!valueMatches(*c.column, decodeColumn(pager, t, row, *c.column), *c.text)) return false;
  }
  return true;
}

Value literalValue(const Column& column, const std::u16string& text) {
  Value v;
  v.type = column.type;
  v.null = false;
  if (isInteger(column.type)) {
    v.integer = *parseInteger(text);
  } else {
    v.text = text;
  }
  return v;
}

// The index whose leading columns are all compared, the longest such; the
// key prefix to seek. Nothing when no index fits.
struct IndexChoice {
  const RealIndex* index = nullptr;
  std::string name;
  KeyBytes prefix;
};

// Walks each index's columns in key order and stops at the first without a usable condition. For
// an index on (A, B, C) with A and C compared, only A enters the prefix; C is left to the row
// test.
std::optional<IndexChoice> chooseIndex(const Table& table,
                                       const std::vector<BoundCondition>& conditions) {
  std::optional<IndexChoice> best;
  std::size_t bestColumns = 0;
  for (const auto& index : table.def.realIndexes) {
    IndexChoice choice;
    choice.index = &index;
    std::size_t used = 0;
    for (const auto& ic : index.columns) {
      const Column* column = table.def.columnByNumber(ic.columnNumber);
      auto it = std::find_if(conditions.begin(), conditions.end(),
                             [&](const BoundCondition& c) { return c.column == column; });
      // The missing-condition test must come first: it also stops a null column from being
      // dereferenced.
      if (it == conditions.end() || column->type == kTypeMemo || !keyEncodable(*column, ic.ascending)) {
        break;
      }
      if (column->isText()) {
        KeyBytes value;
        if (!encodeGeneralText(*it->text, true, value)) break;
      }
      const Value literal = literalValue(*column, *it->text);
      const KeyBytes segment = encodeSegment(*column, literal, ic.ascending);
      const KeyBytes other = encodeSegment(*column, literal, ic.ascending, Expansions::OnePosition);
      ++used;
      // Once the two forms differ, the bytes of later columns cannot follow a common prefix, so
      // the walk ends here.
      if (segment != other) {
        // Stored by either kind of writer: seek what both forms share; the rows decide.
        const auto common = std::mismatch(segment.begin(), segment.end(), other.begin(), other.end()).first;
        choice.prefix.insert(choice.prefix.end(), segment.begin(), common);
        break;
      }
      choice.prefix.insert(choice.prefix.end(), segment.begin(), segment.end());
    }
    // Strictly greater, so an index with no usable column is never chosen and the first of equals
    // stays.
    if (used > bestColumns) {
      bestColumns = used;
      for (const auto& l : table.def.logicalIndexes) {
        if (l.realIndex == index.number) {
          choice.name = toUtf8(l.name);
          break;
        }
      }
      best = std::move(choice);
    }
  }
  return best;
}

}  // namespace

// Null equals nothing, not even an empty text.
bool valueMatches(const Column& column, const Value& value, const std::u16string& text) {
  if (value.null) return false;
  if (column.isText()) return jetTextEqual(value.text, text);
  if (isInteger(column.type)) {
    auto n = parseInteger(text);
    return n && *n == value.integer;
  }
  return false;
}

QueryResult runQuery(Database& db, const SelectQuery& query, QueryPlan plan, std::size_t limit) {
  QueryResult result{db.table(query.table), {}, "scan"};
  const TableDef& t = result.table.def;
  auto conditions = bind(result.table, query);
  Pager& pager = db.pager();
  // Comes after binding, so a bad column is still reported; without it the loops below, which add
  // before testing the limit, could return one row.
  if (limit == 0) return result;

  std::optional<IndexChoice> choice;
  if (plan != QueryPlan::Scan && !conditions.empty()) choice = chooseIndex(result.table, conditions);
  if (choice) {
    result.method = "index " + choice->name;
    forEachIndexEntry(pager, t, *choice->index, choice->prefix, [&](const LeafEntry& e) {
      // Entries are in key order, so the first one without the prefix ends the walk.
      if (e.key.size() < choice->prefix.size() ||
          !std::equal(choice->prefix.begin(), choice->prefix.end(), e.key.begin())) {
        return false;
      }
      // An entry that yields no row is skipped and the walk goes on.
      auto row = rowAt(pager, t, e.row);
      if (row && rowMatches(pager, t, *row, conditions)) result.rows.push_back(e.row);
      return result.rows.size() < limit;
    });
    return result;
  }
  scanRows(pager, t, [&](const RowBytes& row) {
    if (rowMatches(pager, t, row, conditions)) result.rows.push_back(row.location);
    return result.rows.size() < limit;
  });
  return result;
}

}  // namespace lorvanta::jet

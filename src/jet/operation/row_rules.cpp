/*
 * Evaluates validation rules against one row and throws at the first that is broken or cannot be
 * evaluated. Column rules run first, in definition order, each given its own column's value as the
 * implied operand; the table rule comes last and has none. Both kinds look up field names through
 * one shared context that reads the same row, so a column's rule can also refer to other columns.
 */
#include "jet/operation/row_rules.h"

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/operation/expression.h"
#include "jet/operation/value_convert.h"

namespace lorvanta::jet {

namespace {

bool blank(const std::u16string& s) { return s.find_first_not_of(u" \t\r\n") == std::u16string::npos; }

// Whom a rule belongs to: "Field" or "Table", and its quoted name ('tblTabel.Uraian').
struct RuleOwner {
  const char* what;
  std::string name;
};

[[noreturn]] void cannotCheck(const RuleOwner& owner, const std::u16string& rule, const std::string& why) {
  throwError(ErrorKind::Unsupported, std::string(owner.what) + " " + owner.name + " has the validation rule '" +
                                         toUtf8(rule) + "', which this engine cannot check (" + why +
                                         "); nothing was written.");
}

// Only a False result breaks a rule; Null (a comparison with an empty field) lets the row through.
void check(const std::u16string& rule, const std::optional<std::u16string>& message, const RuleOwner& owner,
           Expression::Mode mode, const ExprContext& context, const ExprValue* self) {
  ExprValue result;
  try {
    result = Expression::parse(rule, mode).evaluate(context, self);
  } catch (const JetError& e) {
    cannotCheck(owner, rule, e.what());
  }
  if (result.kind == ExprValue::Kind::Text) cannotCheck(owner, rule, "it gives a text, not Yes or No");
  // Any nonzero number counts as True, so -1 and 5 both pass and only 0 is a broken rule. Text has
  // to be refused before this test, which looks at number alone.
  if (result.null() || result.number != 0) return;
  if (message && !blank(*message)) throwError(ErrorKind::Unsupported, toUtf8(*message));
  throwError(ErrorKind::Unsupported, "One or more values are prohibited by the validation rule '" + toUtf8(rule) +
                                         "' set for " + owner.name +
                                         ". Enter a value that the expression for this field can accept.");
}

}  // namespace

void checkValidationRules(const Table& t, const Row& row, double now) {
  ExprContext context;
  context.now = now;
  context.field = [&](std::u16string_view name) -> std::optional<ExprValue> {
    const Column* c = t.def.findColumn(name);
    if (!c) return std::nullopt;
    // The column's offset within def.columns is also its position in the row, so the row must hold
    // its values in definition order.
    return expressionValueOf(*c, row[static_cast<std::size_t>(c - t.def.columns.data())]);
  };
  for (std::size_t i = 0; i < t.def.columns.size() && i < row.size(); ++i) {
    const Column& c = t.def.columns[i];
    const ColumnRules rules = t.rulesFor(c);
    if (!rules.validationRule || blank(*rules.validationRule)) continue;
    const RuleOwner owner{"Field", "'" + toUtf8(t.entry.name) + "." + toUtf8(c.name) + "'"};
    // Converted only for columns that have a rule, so a column whose type expressions cannot use
    // does not stop the save by merely being there.
    ExprValue self;
    try {
      self = expressionValueOf(c, row[i]);
    } catch (const JetError& e) {
      cannotCheck(owner, *rules.validationRule, e.what());
    }
    check(*rules.validationRule, rules.validationText, owner, Expression::Mode::ColumnRule, context, &self);
  }
  const ColumnRules table = t.properties.tableRules();
  if (table.validationRule && !blank(*table.validationRule)) {
    check(*table.validationRule, table.validationText, {"Table", "'" + toUtf8(t.entry.name) + "'"},
          Expression::Mode::Value, context, nullptr);
  }
}

}  // namespace lorvanta::jet

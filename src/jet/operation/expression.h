// Jet's constant expressions, as DefaultValue and ValidationRule properties
// hold them: literals (numbers, "text" or 'text', #dates#, True/False/Yes/No/
// On/Off, Null), fields ([Name]), + - * / \ Mod ^ & and unary minus,
// comparisons, Between, In, Like, Is [Not] Null, Not/And/Or/Xor, and the
// functions Date(), Now(), Time() and Len(). Anything else is refused with
// the reason, so that no rule is ever half understood.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvanta::jet {

struct ExprValue {
  enum class Kind { Null, Number, Text, Date, Boolean };
  Kind kind = Kind::Null;
  double number = 0;    // Number, Date (OLE date), Boolean (-1 or 0)
  std::u16string text;  // Text
  std::string literal;  // a Number as written (exact conversion to Decimal and Currency)

  bool null() const { return kind == Kind::Null; }
};

struct ExprContext {
  double now = 0;  // OLE date for Date(), Now(), Time()
  // A field's value by name (case-insensitive); nothing for an unknown name.
  // Unset: the expression may name no field.
  std::function<std::optional<ExprValue>(std::u16string_view)> field;
};

struct ExprNode;

class Expression {
 public:
  // A column's validation rule may leave out its field: ">0", "Between 1 And
  // 9", "In ('A','B')", "Is Not Null", or a bare value meaning "= value".
  enum class Mode { Value, ColumnRule };

  // Throws JetError(Unsupported) saying what could not be read.
  static Expression parse(std::u16string_view text, Mode mode = Mode::Value);

  // `self` is the field a column rule checks. Throws JetError(Unsupported)
  // for what cannot be evaluated (an unknown field, a type mismatch, /0).
  ExprValue evaluate(const ExprContext& context, const ExprValue* self = nullptr) const;

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

 private:
  explicit Expression(std::unique_ptr<ExprNode> root);
  std::unique_ptr<ExprNode> root_;
};

// The node tree, shared by the parser and the evaluator.
struct ExprNode {
  enum class Type { Literal, Field, Self, Unary, Binary, Between, In, Like, IsNull, Call };
  Type type = Type::Literal;
  ExprValue value;       // Literal
  std::u16string name;   // Field, Call; Unary and Binary: the operator ("-", "Not", "+", "And", "<=")
  bool negated = false;  // Not Between / Not In / Not Like / Is Not Null
  std::vector<std::unique_ptr<ExprNode>> operands;

  bool predicate() const;  // yields True/False/Null by its form (a comparison, And, Not...)
};

}  // namespace lorvanta::jet

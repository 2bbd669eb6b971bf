// Evaluating expression.h's trees as Jet does: Null propagates through
// arithmetic and comparisons, And/Or/Not use three-valued logic, text
// compares without case, & treats Null as "".
#include <cmath>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/base/text.h"
#include "jet/operation/expression.h"
#include "jet/operation/value_convert.h"
#include "jet/structure/index_key.h"

namespace lorvanta::jet {

namespace {

using Kind = ExprValue::Kind;

// Throws and never returns, so a switch case or the end of a function may close with it in place
// of a return value.
[[noreturn]] void fail(const std::string& why) { throwError(ErrorKind::Unsupported, why); }

// Computed numbers pass through here, so an overflow or a NaN is refused instead of travelling on:
// 10 ^ 400 gives infinity, (-1) ^ 0.5 gives NaN, and both stop here. The literal stays empty,
// since a result is not a number as written.
ExprValue number(double d, Kind kind = Kind::Number) {
  if (!std::isfinite(d)) fail("a result is out of range");
  ExprValue v;
  v.kind = kind;
  v.number = d;
  return v;
}
ExprValue boolean(bool b) { return number(b ? -1 : 0, Kind::Boolean); }
ExprValue text(std::u16string s) {
  ExprValue v;
  v.kind = Kind::Text;
  v.text = std::move(s);
  return v;
}

// The whole trimmed text must be a number: for "12 kg" stod reads 12 but uses 2 of 5 characters,
// so nothing is returned. What stod throws for missing digits or a value out of range also ends as
// nothing, which lets asNumber try a date next.
std::optional<double> textNumber(const std::u16string& s) {
  std::string narrow = toUtf8(s);
  const auto first = narrow.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  narrow = narrow.substr(first, narrow.find_last_not_of(" \t") - first + 1);
  std::size_t used = 0;
  try {
    double d = std::stod(narrow, &used);
    if (used == narrow.size() && std::isfinite(d)) return d;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// A value as text. Jet writes fractions, dates and Yes/No in the system's
// regional format, which this engine does not know: only whole numbers are
// written here, anything else is refused.
std::u16string asText(const ExprValue& v) {
  switch (v.kind) {
    case Kind::Null: return {};
    case Kind::Text: return v.text;
    case Kind::Number:
      // Below 1e15 the cast to long long cannot overflow and whole doubles are exact, so 3.0 is
      // written as "3".
      if (v.number == std::trunc(v.number) && std::fabs(v.number) < 1e15) {
        return fromUtf8(std::to_string(static_cast<long long>(v.number)));
      }
      fail("a fraction as text depends on the regional number format");
    case Kind::Date: fail("a date as text depends on the regional date format");
    case Kind::Boolean: fail("Yes/No as text depends on the language of the system");
  }
  return {};
}

double asNumber(const ExprValue& v, const char* what) {
  // A Null would count as 0 here, so callers test for Null first. Yes counts as -1, a date as its
  // OLE number.
  if (v.kind != Kind::Text) return v.number;
  if (auto d = textNumber(v.text)) return *d;
  if (auto d = parseDateText(v.text)) return *d;
  fail(std::string("'") + toUtf8(v.text) + "' is no number (" + what + ")");
}

int compareText(const std::u16string& a, const std::u16string& b) {
  KeyBytes ka, kb;
  // The index keys decide when both texts have one and the keys differ. Otherwise the loop
  // compares case-folded code units and a text that begins the other sorts first, so 0 comes back
  // only for texts equal after folding.
  if (encodeGeneralText(a, true, ka) && encodeGeneralText(b, true, kb) && ka != kb) return ka < kb ? -1 : 1;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const char16_t x = foldTextCase(a[i]), y = foldTextCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// No result means unknown, because a side is Null. Two texts compare as text, so "10" comes before
// "9"; with any other kind on either side both become numbers, and "10" against 9 gives 1.
std::optional<int> compare(const ExprValue& a, const ExprValue& b) {
  if (a.null() || b.null()) return std::nullopt;
  if (a.kind == Kind::Text && b.kind == Kind::Text) return compareText(a.text, b.text);
  const double x = asNumber(a, "compared"), y = asNumber(b, "compared");
  return x < y ? -1 : x > y ? 1 : 0;
}

// One element of a Like pattern: a run of anything (*), or one character
// that matches a set: ? any, # a digit, [abc] [!a-z], or itself.
struct PatternItem {
  bool run = false;
  bool any = false, digit = false, negated = false;
  std::u16string set;  // folded; pairs "a-z" kept as three characters
};

std::vector<PatternItem> readPattern(std::u16string_view p) {
  std::vector<PatternItem> items;
  for (std::size_t i = 0; i < p.size(); ++i) {
    PatternItem item;
    const char16_t c = p[i];
    if (c == u'*') {
      item.run = true;
    } else if (c == u'?') {
      item.any = true;
    } else if (c == u'#') {
      item.digit = true;
    } else if (c == u'[') {
      // Everything up to the next ] belongs to the set, wildcards included, so [*] matches a star
      // itself.
      const std::size_t close = p.find(u']', i + 1);
      if (close == std::u16string_view::npos) fail("a [ in a Like pattern is not closed");
      std::u16string_view set = p.substr(i + 1, close - i - 1);
      item.negated = !set.empty() && set.front() == u'!';
      if (item.negated) set.remove_prefix(1);
      for (char16_t s : set) item.set.push_back(foldTextCase(s));
      i = close;
    } else {
      item.set = std::u16string(1, foldTextCase(c));
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool matchesOne(const PatternItem& item, char16_t ch) {
  if (item.any) return true;
  if (item.digit) return ch >= u'0' && ch <= u'9';
  bool found = false;
  for (std::size_t k = 0; k < item.set.size(); ++k) {
    // A dash makes a range only with a character on both sides; in [a-] it stands for itself. The
    // set is folded, so ch must come folded too, as like() passes it.
    if (k + 2 < item.set.size() && item.set[k + 1] == u'-') {
      found = found || (ch >= item.set[k] && ch <= item.set[k + 2]);
      k += 2;
    } else {
      found = found || ch == item.set[k];
    }
  }
  return found != item.negated;
}

// Jet's wildcards, case-insensitive. Backtracks only to the last run, so a
// pattern of many * costs text x pattern steps, never more.
bool like(std::u16string_view text, std::u16string_view pattern) {
  const std::vector<PatternItem> p = readPattern(pattern);
  // i walks the pattern and s the text; starItem is the last * and starText the position where the
  // text after it is tried. For "aab" Like "*ab" the first a matches, the second fails against b,
  // so i and s both go back to 1, and "ab" then matches to the end.
  std::size_t s = 0, i = 0, starItem = std::u16string_view::npos, starText = 0;
  while (s < text.size()) {
    if (i < p.size() && p[i].run) {
      starItem = i++;
      starText = s;
    } else if (i < p.size() && matchesOne(p[i], foldTextCase(text[s]))) {
      ++i;
      ++s;
    } else if (starItem != std::u16string_view::npos) {
      i = starItem + 1;
      s = ++starText;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i].run) ++i;
  // The text is used up here, so an item other than a run still left in the pattern means no
  // match.
  return i == p.size();
}

// Integer operands of \ and Mod: rounded half to even, as Jet rounds.
double wholeNumber(const ExprValue& v) { return std::nearbyint(asNumber(v, "divided")); }

ExprValue logic(const std::u16string& op, const ExprValue& a, const ExprValue& b) {
  auto truth = [](const ExprValue& v) -> std::optional<bool> {
    if (v.null()) return std::nullopt;
    return asNumber(v, "used as Yes/No") != 0;
  };
  const auto x = truth(a), y = truth(b);
  if (op == u"And") {
    // One False settles And even beside a Null, as one True settles Or below; otherwise a Null
    // leaves the result Null.
    if ((x && !*x) || (y && !*y)) return boolean(false);
    if (!x || !y) return {};
    return boolean(true);
  }
  if (op == u"Or") {
    if ((x && *x) || (y && *y)) return boolean(true);
    if (!x || !y) return {};
    return boolean(false);
  }
  // No single value settles Xor, so one Null makes it Null. Any operator but And and Or lands
  // here, so the caller must pass only these three.
  if (!x || !y) return {};
  return boolean(*x != *y);  // Xor
}

ExprValue arithmetic(const std::u16string& op, const ExprValue& a, const ExprValue& b) {
  if (op == u"&") {
    // Null & "A" gives "A", but two Nulls give Null, not an empty text.
    if (a.null() && b.null()) return {};
    return text(asText(a) + asText(b));
  }
  if (a.null() || b.null()) return {};
  // "1" + "2" is "12", while "1" + 2 goes on to the sum 3.
  if (op == u"+" && a.kind == Kind::Text && b.kind == Kind::Text) return text(a.text + b.text);
  const double x = asNumber(a, "in arithmetic"), y = asNumber(b, "in arithmetic");
  // A date moved by a number of days stays a date.
  const bool date = (a.kind == Kind::Date) != (b.kind == Kind::Date) && (op == u"+" || op == u"-");
  // With dates on both sides the result is a plain number: one date less another is a count of
  // days.
  const Kind kind = date ? Kind::Date : Kind::Number;
  if (op == u"+") return number(x + y, kind);
  if (op == u"-") return number(x - y, kind);
  if (op == u"*") return number(x * y);
  if (op == u"^") return number(std::pow(x, y));
  if (op == u"/") {
    if (y == 0) fail("division by zero");
    return number(x / y);
  }
  const double p = wholeNumber(a), q = wholeNumber(b);
  if (q == 0) fail("division by zero");
  if (op == u"\\") return number(std::trunc(p / q));
  return number(std::fmod(p, q));  // Mod
}

// Walks the tree recursively, computing a node from the values of its operands. It only borrows
// the context and the self value, so both must outlive it; evaluate() makes a new one for each
// call.
class Evaluator {
 public:
  Evaluator(const ExprContext& c, const ExprValue* self) : c_(c), self_(self) {}

  ExprValue eval(const ExprNode& n) const {
    switch (n.type) {
      case ExprNode::Type::Literal: return n.value;
      case ExprNode::Type::Self:
        if (!self_) fail("a comparison lacks its left side");
        return *self_;
      case ExprNode::Type::Field: {
        if (!c_.field) fail("the expression names the field [" + toUtf8(n.name) + "], which it cannot use here");
        auto v = c_.field(n.name);
        // An empty optional means an unknown name; a field that holds Null comes back as a value
        // of kind Null and is no error.
        if (!v) fail("there is no field [" + toUtf8(n.name) + "]");
        return *v;
      }
      case ExprNode::Type::Unary: {
        ExprValue v = eval(*n.operands[0]);
        if (v.null()) return {};
        // Not is logical, not bitwise: Not 5 is False, because 5 is not 0.
        if (n.name == u"Not") return boolean(asNumber(v, "negated") == 0);
        const double d = asNumber(v, "signed");
        ExprValue r = number(n.name == u"-" ? -d : d, v.kind == Kind::Date ? Kind::Date : Kind::Number);
        // A signed literal keeps its digits for an exact Decimal or Currency.
        if (!v.literal.empty() && v.literal.front() != '-') r.literal = (n.name == u"-" ? "-" : "") + v.literal;
        return r;
      }
      case ExprNode::Type::Binary: return binary(n);
      case ExprNode::Type::Between: {
        const ExprValue v = eval(*n.operands[0]);
        const auto low = compare(v, eval(*n.operands[1])), high = compare(v, eval(*n.operands[2]));
        if (!low || !high) return {};
        return boolean((*low >= 0 && *high <= 0) != n.negated);
      }
      case ExprNode::Type::In: {
        const ExprValue v = eval(*n.operands[0]);
        if (v.null()) return {};
        bool sawNull = false;
        // Operand 0 is the tested value, so the list starts at 1. A match ends the search even
        // after a Null; without a match a Null leaves the answer open, so 3 In (1, Null) and 3 Not
        // In (1, Null) are both Null.
        for (std::size_t i = 1; i < n.operands.size(); ++i) {
          const auto r = compare(v, eval(*n.operands[i]));
          if (!r) sawNull = true;
          else if (*r == 0) return boolean(!n.negated);
        }
        if (sawNull) return {};
        return boolean(n.negated);
      }
      case ExprNode::Type::Like: {
        const ExprValue v = eval(*n.operands[0]), p = eval(*n.operands[1]);
        if (v.null() || p.null()) return {};
        // A whole number is matched by its digits, so 120 Like "1*" is True; asText refuses a
        // fraction or a date.
        return boolean(like(asText(v), asText(p)) != n.negated);
      }
      case ExprNode::Type::IsNull: return boolean(eval(*n.operands[0]).null() != n.negated);
      case ExprNode::Type::Call: return call(n);
    }
    fail("an unknown expression node");
  }

 private:
  ExprValue binary(const ExprNode& n) const {
    // Both sides are evaluated before the operator is looked at, so an error on the right is
    // thrown even where the left alone would settle And or Or.
    const ExprValue a = eval(*n.operands[0]), b = eval(*n.operands[1]);
    const std::u16string& op = n.name;
    if (op == u"And" || op == u"Or" || op == u"Xor") return logic(op, a, b);
    // An operator not listed here goes to arithmetic(), whose last branch takes whatever remains
    // as Mod, so a new operator needs its own case before that.
    const bool comparison = op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=";
    if (!comparison) return arithmetic(op, a, b);
    const auto r = compare(a, b);
    if (!r) return {};
    if (op == u"=") return boolean(*r == 0);
    if (op == u"<>") return boolean(*r != 0);
    if (op == u"<") return boolean(*r < 0);
    if (op == u">") return boolean(*r > 0);
    if (op == u"<=") return boolean(*r <= 0);
    return boolean(*r >= 0);
  }

  ExprValue call(const ExprNode& n) const {
    std::string name = toUtf8(n.name);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::size_t args = n.operands.size();
    if ((name == "date" || name == "now" || name == "time") && args == 0) {
      // Truncation and fabs keep the time positive for dates before the OLE epoch: -1.25 is day -1
      // and time 0.25.
      const double day = std::trunc(c_.now);
      const double time = std::fabs(c_.now - day);
      return number(name == "now" ? c_.now : name == "date" ? day : time, Kind::Date);
    }
    if (name == "len" && args == 1) {
      const ExprValue v = eval(*n.operands[0]);
      if (v.null()) return {};
      return number(static_cast<double>(asText(v).size()));
    }
    fail("the function " + toUtf8(n.name) + "() with " + std::to_string(args) + " argument(s) is not evaluated");
  }

  const ExprContext& c_;
  const ExprValue* self_;
};

}  // namespace

ExprValue Expression::evaluate(const ExprContext& context, const ExprValue* self) const {
  return Evaluator(context, self).eval(*root_);
}

}  // namespace lorvanta::jet

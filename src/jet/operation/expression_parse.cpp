// Tokens and the recursive-descent parser of expression.h, with Access's
// precedence: ^, unary minus, * /, \, Mod, + -, &, comparisons, Not, And, Or/Xor.
#include <cctype>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/operation/expression.h"
#include "jet/operation/value_convert.h"

namespace lorvanta::jet {

namespace {

// Delimiters are already gone from text: 'it''s' arrives as it's and [Order Date] as Order Date.
// Word covers keywords, functions and unbracketed fields alike, and the parser tells them apart by
// position; a Name is never taken for a keyword.
struct Token {
  enum class Kind { End, Number, String, Date, Name, Word, Symbol };
  Kind kind = Kind::End;
  std::u16string text;  // Word: as written; Symbol: the operator
  std::size_t at = 0;
};

[[noreturn]] void fail(const std::string& why) { throwError(ErrorKind::Unsupported, why); }

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Units above 0x7F all count, so accented letters and both halves of a surrogate pair stay in one
// word. Digits count too, but tokenize tests for a number first, so no word starts with one.
bool isWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_' || c > 0x7F;
}

// Only for matching ASCII keywords: a unit outside ASCII becomes '?', which no keyword contains,
// so such a word cannot match one by accident.
std::string lower(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?');
  return out;
}

// Splits the whole text before parsing starts and closes the list with one End token. Parser::peek
// relies on that token, since no parsing step moves past it.
std::vector<Token> tokenize(std::u16string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) ++i;
    Token t;
    t.at = i;
    if (i == s.size()) {
      out.push_back(t);
      return out;
    }
    const char16_t c = s[i];
    if (isDigit(c) || (c == u'.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
      t.kind = Token::Kind::Number;
      while (i < s.size() && (isDigit(s[i]) || s[i] == u'.')) t.text.push_back(s[i++]);
      // The exponent is taken only when a digit follows the e and its optional sign, as in 1e+5.
      // In 1e or 1e+x the e stays unread, and the word-character test below refuses the number
      // instead of splitting it into 1 and a word.
      if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
          while (i < j) t.text.push_back(s[i++]);
          while (i < s.size() && isDigit(s[i])) t.text.push_back(s[i++]);
        }
      }
      if (i < s.size() && isWordChar(s[i])) fail("'" + toUtf8(s.substr(t.at, i + 1 - t.at)) + "' is no number");
    } else if (c == u'"' || c == u'\'') {
      t.kind = Token::Kind::String;
      ++i;
      while (true) {
        if (i == s.size()) fail("a text is not closed");
        if (s[i] == c) {
          // A doubled delimiter stands for one such character, while the other kind of quote needs
          // no doubling: 'it''s' and "it's" give the same text.
          if (i + 1 < s.size() && s[i + 1] == c) {
            t.text.push_back(c);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text.push_back(s[i++]);
      }
    } else if (c == u'#') {
      t.kind = Token::Kind::Date;
      const std::size_t end = s.find(u'#', i + 1);
      if (end == std::u16string_view::npos) fail("a date is not closed with #");
      t.text = s.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (c == u'[') {
      t.kind = Token::Kind::Name;
      const std::size_t end = s.find(u']', i + 1);
      if (end == std::u16string_view::npos) fail("a [name] is not closed");
      t.text = s.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (isWordChar(c)) {
      t.kind = Token::Kind::Word;
      while (i < s.size() && isWordChar(s[i])) t.text.push_back(s[i++]);
    } else {
      t.kind = Token::Kind::Symbol;
      static const char16_t* const two[] = {u"<>", u"<=", u">="};
      // The two-character operators are tried first, or <= would come out as < and =. At the last
      // character substr yields one unit, which matches none of them.
      for (const char16_t* op : two) {
        if (s.substr(i, 2) == op) t.text = op;
      }
      if (t.text.empty()) {
        if (std::u16string_view(u"=<>+-*/\\^&(),").find(c) == std::u16string_view::npos) {
          fail("the character '" + toUtf8(s.substr(i, 1)) + "' has no meaning here");
        }
        t.text = std::u16string(1, c);
      }
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
}

using Node = std::unique_ptr<ExprNode>;

Node literal(ExprValue v) {
  auto n = std::make_unique<ExprNode>();
  n->value = std::move(v);
  return n;
}

// The order of the operands carries the meaning: the tested value comes first, then the right
// side, the two bounds or the list. negated serves Like, Between, In and IsNull; a Not before a
// whole test is a Unary node instead.
Node make(ExprNode::Type type, std::u16string name, std::vector<Node> operands, bool negated = false) {
  auto n = std::make_unique<ExprNode>();
  n->type = type;
  n->name = std::move(name);
  n->negated = negated;
  n->operands = std::move(operands);
  return n;
}

// Moves the operands into a vector, because an initializer list would have to copy the
// unique_ptrs. The comma fold keeps them in the order given, and even an argument passed as a
// plain variable is moved from.
template <typename... N>
std::vector<Node> nodes(N&&... n) {
  std::vector<Node> out;
  (out.push_back(std::move(n)), ...);
  return out;
}

// Has one method per precedence level, from orExpr (loosest) to primary, each calling the next
// tighter one for its operands. The loops make binary operators group to the left: 10-4-3 is
// (10-4)-3. A failure leaves pos_ and the counters as they stand, so a Parser serves one parseAll.
class Parser {
 public:
  Parser(std::u16string_view text, Expression::Mode mode) : tokens_(tokenize(text)), mode_(mode) {}

  Node parseAll() {
    Node n = orExpr();
    // Comparisons do not chain, so 1 < 2 < 3 ends after 1 < 2 and is refused here at the second <.
    if (peek().kind != Token::Kind::End) fail("'" + toUtf8(peek().text) + "' was not expected");
    return n;
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  bool isWord(const char* w) const { return peek().kind == Token::Kind::Word && lower(peek().text) == w; }
  bool isSymbol(const char16_t* s) const { return peek().kind == Token::Kind::Symbol && peek().text == s; }
  bool takeWord(const char* w) { return isWord(w) ? (++pos_, true) : false; }
  bool takeSymbol(const char16_t* s) { return isSymbol(s) ? (++pos_, true) : false; }
  void expectSymbol(const char16_t* s) {
    if (!takeSymbol(s)) fail("'" + toUtf8(s) + "' is missing");
  }
  bool atComparison() const {
    for (const char16_t* op : {u"=", u"<>", u"<", u">", u"<=", u">="}) {
      if (isSymbol(op)) return true;
    }
    return isWord("like") || isWord("between") || isWord("in") || isWord("is") ||
           (isWord("not") && pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == Token::Kind::Word &&
            (lower(tokens_[pos_ + 1].text) == "like" || lower(tokens_[pos_ + 1].text) == "between" ||
             lower(tokens_[pos_ + 1].text) == "in"));
  }

  // Bounds the recursion on hostile property text.
  struct Deeper {
    explicit Deeper(int& depth) : depth_(depth) {
      if (++depth_ > kMaxDepth) fail("the expression nests too deeply");
    }
    ~Deeper() { --depth_; }
    int& depth_;
  };
  // Every recursive path passes through orExpr, notExpr or unary, which each hold a Deeper. A pair
  // of parentheses costs three levels, so 20 nested pairs reach 63 and a 21st goes over 64.
  static constexpr int kMaxDepth = 64;

  Node orExpr() {
    Deeper deeper(depth_);
    Node n = andExpr();
    while (isWord("or") || isWord("xor")) {
      std::u16string op = isWord("or") ? u"Or" : u"Xor";
      ++pos_;
      n = make(ExprNode::Type::Binary, op, nodes(std::move(n), andExpr()));
    }
    return n;
  }
  Node andExpr() {
    Node n = notExpr();
    while (takeWord("and")) n = make(ExprNode::Type::Binary, u"And", nodes(std::move(n), notExpr()));
    return n;
  }
  // Not binds looser than a comparison: Not 1 = 2 means Not (1 = 2).
  Node notExpr() {
    Deeper deeper(depth_);
    if (takeWord("not")) return make(ExprNode::Type::Unary, u"Not", nodes(notExpr()));
    return comparison();
  }

  Node comparison() {
    // A column rule may leave out its left side: >0 is read as Self > 0. In >=1 And <=9 both
    // halves get their own Self, because andExpr comes back here for each operand.
    const bool implicit = rule() && atComparison();
    Node left = implicit ? make(ExprNode::Type::Self, u"", {}) : concat();
    for (const char16_t* op : {u"<>", u"<=", u">=", u"=", u"<", u">"}) {
      if (takeSymbol(op)) return make(ExprNode::Type::Binary, op, nodes(std::move(left), concat()));
    }
    const bool negated = takeWord("not");
    if (takeWord("like")) return make(ExprNode::Type::Like, u"", nodes(std::move(left), concat()), negated);
    if (takeWord("between")) {
      // concat stops at And, so the next And belongs to Between and not to andExpr: x Between 1
      // And 5 And y is (x Between 1 And 5) And y.
      Node low = concat();
      if (!takeWord("and")) fail("Between needs And");
      return make(ExprNode::Type::Between, u"", nodes(std::move(left), std::move(low), concat()), negated);
    }
    if (takeWord("in")) {
      expectSymbol(u"(");
      // The tested value is operand 0 and the list starts at operand 1. At least one entry is
      // needed: In () fails in primary at the closing parenthesis.
      std::vector<Node> list = nodes(std::move(left));
      do list.push_back(concat());
      while (takeSymbol(u","));
      expectSymbol(u")");
      return make(ExprNode::Type::In, u"", std::move(list), negated);
    }
    if (negated) fail("Not must be followed by Like, Between or In here");
    if (takeWord("is")) {
      const bool isNot = takeWord("not");
      if (!takeWord("null")) fail("Is must be followed by [Not] Null");
      return make(ExprNode::Type::IsNull, u"", nodes(std::move(left)), isNot);
    }
    // A bare value at the top of a column rule is the field's only allowed value.
    if (rule() && nesting_ == 0 && !left->predicate()) {
      // Waiting for nesting_ to be 0 keeps inner values as values: in (1+2)*3 the sum is left
      // alone and the whole becomes Self = (1+2)*3. Each side of an Or comes through here, so 5 Or
      // 7 becomes Self = 5 Or Self = 7.
      return make(ExprNode::Type::Binary, u"=", nodes(make(ExprNode::Type::Self, u"", {}), std::move(left)));
    }
    return left;
  }

  // & binds looser than + and -, so "a" & 1+2 joins "a" with the sum 3.
  Node concat() {
    Node n = additive();
    while (takeSymbol(u"&")) n = make(ExprNode::Type::Binary, u"&", nodes(std::move(n), additive()));
    return n;
  }
  Node additive() {
    Node n = modulo();
    while (isSymbol(u"+") || isSymbol(u"-")) {
      std::u16string op = peek().text;
      ++pos_;
      n = make(ExprNode::Type::Binary, op, nodes(std::move(n), modulo()));
    }
    return n;
  }
  Node modulo() {
    Node n = integerDivision();
    while (takeWord("mod")) n = make(ExprNode::Type::Binary, u"Mod", nodes(std::move(n), integerDivision()));
    return n;
  }
  Node integerDivision() {
    Node n = multiplicative();
    while (takeSymbol(u"\\")) n = make(ExprNode::Type::Binary, u"\\", nodes(std::move(n), multiplicative()));
    return n;
  }
  Node multiplicative() {
    Node n = unary();
    while (isSymbol(u"*") || isSymbol(u"/")) {
      std::u16string op = peek().text;
      ++pos_;
      n = make(ExprNode::Type::Binary, op, nodes(std::move(n), unary()));
    }
    return n;
  }
  // The operand comes from power, so ^ binds tighter than a sign: -2^2 is -(2^2), which is -4.
  Node unary() {
    Deeper deeper(depth_);
    if (takeSymbol(u"-")) return make(ExprNode::Type::Unary, u"-", nodes(unary()));
    if (takeSymbol(u"+")) return make(ExprNode::Type::Unary, u"+", nodes(unary()));
    return power();
  }
  Node power() {
    Node n = primary();
    while (takeSymbol(u"^")) {
      // primary accepts no sign, so the minus of 2^-1 has to be taken here; it covers just the
      // next primary. The loop groups to the left: 2^3^2 is (2^3)^2, which is 64.
      Node exponent = takeSymbol(u"-") ? make(ExprNode::Type::Unary, u"-", nodes(primary())) : primary();
      n = make(ExprNode::Type::Binary, u"^", nodes(std::move(n), std::move(exponent)));
    }
    return n;
  }

  Node primary() {
    const Token t = peek();
    ExprValue v;
    // fail never returns, so neither End nor the tail of Symbol falls into the next case; only a
    // Word gets past the switch.
    switch (t.kind) {
      case Token::Kind::End: fail("the expression ends too early");
      case Token::Kind::Number:
        ++pos_;
        v.kind = ExprValue::Kind::Number;
        v.literal = toUtf8(t.text);
        try {
          // stod stops at the first character it cannot use, and used reveals the leftovers: 1.2.3
          // is one token, of which stod reads 1.2. A number too large for a double, such as 1e999,
          // throws out_of_range, which is a logic_error.
          std::size_t used = 0;
          v.number = std::stod(v.literal, &used);
          if (used != v.literal.size()) fail("'" + v.literal + "' is no number");
        } catch (const std::logic_error&) {
          fail("'" + v.literal + "' is no number");
        }
        return literal(std::move(v));
      case Token::Kind::String:
        ++pos_;
        v.kind = ExprValue::Kind::Text;
        v.text = t.text;
        return literal(std::move(v));
      case Token::Kind::Date: {
        ++pos_;
        auto date = parseDateText(t.text);
        if (!date) fail("#" + toUtf8(t.text) + "# is no date");
        v.kind = ExprValue::Kind::Date;
        v.number = *date;
        return literal(std::move(v));
      }
      case Token::Kind::Name:
        ++pos_;
        if (t.text.empty()) fail("[] names no field");
        return make(ExprNode::Type::Field, t.text, {});
      case Token::Kind::Symbol:
        if (takeSymbol(u"(")) {
          ++nesting_;
          Node n = orExpr();
          --nesting_;
          expectSymbol(u")");
          return n;
        }
        fail("'" + toUtf8(t.text) + "' was not expected");
      case Token::Kind::Word: break;
    }
    ++pos_;
    const std::string word = lower(t.text);
    // The fixed words are settled before calls and fields, so a field called Null or Yes can be
    // reached only as [Null] or [Yes].
    if (word == "null") return literal({});
    for (const char* w : {"true", "yes", "on", "false", "no", "off"}) {
      if (word == w) {
        v.kind = ExprValue::Kind::Boolean;
        v.number = word == "true" || word == "yes" || word == "on" ? -1 : 0;
        return literal(std::move(v));
      }
    }
    // None of these can begin an operand. Without the test, 1 + Mod would be read as adding a
    // field called Mod.
    for (const char* w : {"and", "or", "xor", "not", "mod", "like", "between", "in", "is", "eqv", "imp"}) {
      if (word == w) fail("'" + toUtf8(t.text) + "' was not expected");
    }
    if (takeSymbol(u"(")) {
      // Arguments are plain values, whatever the rule leaves out.
      std::vector<Node> args;
      ++arguments_;
      if (!takeSymbol(u")")) {
        do args.push_back(orExpr());
        while (takeSymbol(u","));
        expectSymbol(u")");
      }
      --arguments_;
      return make(ExprNode::Type::Call, t.text, std::move(args));
    }
    return make(ExprNode::Type::Field, t.text, {});
  }

  // Off inside function arguments: in >Abs(5) the 5 stays a plain 5, where it would otherwise turn
  // into Self = 5.
  bool rule() const { return mode_ == Expression::Mode::ColumnRule && arguments_ == 0; }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  Expression::Mode mode_;
  int depth_ = 0;
  int nesting_ = 0;    // parentheses around the current operand
  int arguments_ = 0;  // function calls around it
};

}  // namespace

// Tells a test from a value, so that comparison does not wrap a test again: (>5) stays Self > 5
// and does not become Self = (Self > 5). Arithmetic, &, fields, calls and literals count as
// values.
bool ExprNode::predicate() const {
  switch (type) {
    case Type::Between: case Type::In: case Type::Like: case Type::IsNull: return true;
    case Type::Unary: return name == u"Not";
    case Type::Binary:
      for (const char16_t* op : {u"=", u"<>", u"<", u">", u"<=", u">=", u"And", u"Or", u"Xor"}) {
        if (name == op) return true;
      }
      return false;
    default: return false;
  }
}

Expression::Expression(std::unique_ptr<ExprNode> root) : root_(std::move(root)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// The length is counted in UTF-16 units. It also bounds operator chains, which loops build without
// counting towards kMaxDepth: 1+1+1 gives a tree that leans left by one level per operator.
Expression Expression::parse(std::u16string_view text, Mode mode) {
  // Access keeps rules and defaults to 2,048 characters; longer text is no design of its own.
  if (text.size() > 2048) fail("it is " + std::to_string(text.size()) + " characters long");
  Parser p(text, mode);
  return Expression(p.parseAll());
}

}  // namespace lorvanta::jet

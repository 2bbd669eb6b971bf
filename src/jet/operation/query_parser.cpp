/*
 * Parses the query in one pass with a single token of lookahead. The lexer reads its first token
 * on construction and then holds the current one; the parser tests that token, copies what it
 * needs and advances, since advancing overwrites the token's text. The first token that does not
 * fit throws, so a query is returned only when the whole text has been consumed.
 */
#include "jet/operation/query_parser.h"

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/base/text.h"

namespace lorvanta::jet {

namespace {

enum class Token { End, Name, Literal, Star, Equals, Other };

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Beyond ASCII, everything from U+00C0 up counts except the signs × and ÷, so Größe needs no
// brackets. A digit may also come first, which makes 2024 a name and not a number.
bool isNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

class Lexer {
 public:
  explicit Lexer(std::u16string_view text) : text_(text) { advance(); }

  Token kind() const { return kind_; }
  const std::u16string& value() const { return value_; }
  bool bracketed() const { return bracketed_; }
  // Counted from 1 in UTF-16 units, at the start of the current token.
  std::size_t position() const { return start_ + 1; }

  void advance() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    start_ = pos_;
    value_.clear();
    bracketed_ = false;
    // End repeats: advancing past the end gives End again.
    if (pos_ >= text_.size()) { kind_ = Token::End; return; }
    char16_t c = text_[pos_];
    if (c == u'*') { kind_ = Token::Star; ++pos_; return; }
    if (c == u'=') { kind_ = Token::Equals; ++pos_; return; }
    if (c == u'\'') { literal(); return; }
    if (c == u'[') { bracket(); return; }
    if (isNameChar(c)) {
      while (pos_ < text_.size() && isNameChar(text_[pos_])) value_.push_back(text_[pos_++]);
      kind_ = Token::Name;
      return;
    }
    // An unknown character is no error yet; it is kept as a token so that the parser can say what
    // it expected in its place.
    kind_ = Token::Other;
    value_.push_back(c);
    ++pos_;
  }

  [[noreturn]] void fail(const std::string& expected) const {
    // Star and Equals leave value_ empty, so their character is taken from the text. At the end
    // there is no character at start_, hence the separate case.
    std::string found = kind_ == Token::End ? "the end of the query"
                                            : "'" + toUtf8(value_.empty() ? std::u16string(1, text_[start_]) : value_) + "'";
    throwError(ErrorKind::Query, "Syntax error in query: expected " + expected + " at position " +
                                     std::to_string(position()) + ", found " + found + ".");
  }

 private:
  void literal() {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) {
        throwError(ErrorKind::Query, "Syntax error in query: the text value starting at position " +
                                         std::to_string(start_ + 1) + " is not closed.");
      }
      char16_t c = text_[pos_++];
      if (c == u'\'') {
        // A doubled quote stands for one quote and the text goes on: 'O''Brien' gives O'Brien. A
        // single quote closes it.
        if (pos_ < text_.size() && text_[pos_] == u'\'') { value_.push_back(u'\''); ++pos_; continue; }
        break;
      }
      value_.push_back(c);
    }
    kind_ = Token::Literal;
  }
  // Everything up to the first ] is taken as it stands, blanks and quotes included, so a name in
  // brackets cannot contain ].
  void bracket() {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != u']') value_.push_back(text_[pos_++]);
    if (pos_ >= text_.size()) {
      throwError(ErrorKind::Query, "Syntax error in query: the name in brackets at position " +
                                       std::to_string(start_ + 1) + " is not closed.");
    }
    ++pos_;
    if (value_.empty()) {
      throwError(ErrorKind::Query, "Syntax error in query: empty name in brackets at position " +
                                       std::to_string(start_ + 1) + ".");
    }
    kind_ = Token::Name;
    bracketed_ = true;
  }

  std::u16string_view text_;
  std::size_t pos_ = 0, start_ = 0;
  Token kind_ = Token::End;
  std::u16string value_;
  bool bracketed_ = false;
};

// Only the token is case-folded, so keyword must be passed in capitals. A bracketed name is never
// a keyword, which lets [FROM] serve as a table or column name.
bool isKeyword(const Lexer& lex, std::u16string_view keyword) {
  if (lex.kind() != Token::Name || lex.bracketed() || lex.value().size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (foldTextCase(lex.value()[i]) != keyword[i]) return false;
  }
  return true;
}

void expectKeyword(Lexer& lex, std::u16string_view keyword) {
  if (!isKeyword(lex, keyword)) lex.fail(toUtf8(keyword));
  lex.advance();
}

std::u16string expectName(Lexer& lex, const std::string& what) {
  static constexpr std::u16string_view kReserved[] = {u"SELECT", u"FROM", u"WHERE", u"AND"};
  if (lex.kind() != Token::Name) lex.fail(what);
  // Without this, SELECT * FROM WHERE would take WHERE as the table; it now fails with "expected a
  // table name".
  for (auto word : kReserved) {
    if (isKeyword(lex, word)) lex.fail(what);
  }
  std::u16string name = lex.value();
  lex.advance();
  return name;
}

}  // namespace

SelectQuery parseQuery(std::u16string_view text) {
  Lexer lex(text);
  SelectQuery query;
  expectKeyword(lex, u"SELECT");
  if (lex.kind() != Token::Star) lex.fail("'*'");
  lex.advance();
  expectKeyword(lex, u"FROM");
  query.table = expectName(lex, "a table name");
  // No WHERE leaves the conditions empty, which selects every row.
  if (lex.kind() == Token::End) return query;
  expectKeyword(lex, u"WHERE");
  for (;;) {
    Condition c;
    c.column = expectName(lex, "a column name");
    if (lex.kind() != Token::Equals) lex.fail("'='");
    lex.advance();
    if (lex.kind() != Token::Literal) lex.fail("a text value in quotes");
    c.value = lex.value();
    lex.advance();
    query.conditions.push_back(std::move(c));
    if (lex.kind() == Token::End) return query;
    // After a condition only the end or AND may follow. A trailing AND fails on the next round,
    // where a column name is expected.
    expectKeyword(lex, u"AND");
  }
}

}  // namespace lorvanta::jet

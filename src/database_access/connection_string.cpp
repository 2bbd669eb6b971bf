#include "database_access/connection_string.h"

#include <string_view>

#include "database_access/database_access.h"

namespace lorvanta {

namespace {

constexpr std::u16string_view kProviderPiece = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
constexpr std::u16string_view kDatabaseFile = u"\\dbQOR.mdb";
constexpr std::u16string_view kPasswordPiece = u";Jet OLEDB:Database Password=";

// The blanks that OLE DB drops around an unquoted keyword or value. The
// builder quotes a value that begins or ends with one, so both sides must
// agree on the set.
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// A leading '=' would join the '=' after the keyword and read as "==", an '='
// inside the keyword, so such a value is quoted as well.
bool needsQuotes(std::u16string_view value) {
  if (value.empty()) return false;
  if (isBlank(value.front()) || isBlank(value.back()) || value.front() == u'=') return true;
  return value.find_first_of(u";\"'") != std::u16string_view::npos;
}

// A value with a double quote and no single quote goes in single quotes, as it
// then needs no doubling; every other value that needs quotes goes in double
// quotes with each embedded double quote doubled.
std::u16string quotedIfNeeded(std::u16string_view value) {
  if (!needsQuotes(value)) return std::u16string(value);
  const bool hasDouble = value.find(u'"') != std::u16string_view::npos;
  const bool hasSingle = value.find(u'\'') != std::u16string_view::npos;
  const char16_t quote = hasDouble && !hasSingle ? u'\'' : u'"';
  std::u16string out(1, quote);
  for (char16_t c : value) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

[[noreturn]] void malformed(size_t position, std::u16string_view what) {
  std::u16string text = u"The connection string is malformed at character ";
  for (char c : std::to_string(position + 1)) text += static_cast<char16_t>(c);
  text += u": ";
  text += what;
  text += u'.';
  throw DatabaseError(std::move(text));
}

// Reads keyword=value pairs. Keywords and unquoted values lose the blanks
// around them; "==" in a keyword is one '='; an unquoted value runs to the
// next ';' and takes '=' and inner quotes literally; a quoted value keeps
// everything between its quotes, a doubled quote standing for one.
class Parser {
 public:
  explicit Parser(std::u16string_view text) : text_(text) {}

  std::vector<std::pair<std::u16string, std::u16string>> pairs() {
    std::vector<std::pair<std::u16string, std::u16string>> result;
    for (;;) {
      while (pos_ < text_.size() && (isBlank(text_[pos_]) || text_[pos_] == u';')) ++pos_;
      if (pos_ == text_.size()) return result;
      std::u16string keyword = readKeyword();
      std::u16string value = readValue();
      result.emplace_back(std::move(keyword), std::move(value));
    }
  }

 private:
  std::u16string readKeyword() {
    const size_t start = pos_;
    std::u16string keyword;
    for (;;) {
      if (pos_ == text_.size() || text_[pos_] == u';') malformed(start, u"a keyword has no '='");
      if (text_[pos_] == u'=') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'=') {
          keyword += u'=';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      keyword += text_[pos_++];
    }
    while (!keyword.empty() && isBlank(keyword.back())) keyword.pop_back();
    if (keyword.empty()) malformed(start, u"a value has no keyword");
    return keyword;
  }

  std::u16string readValue() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == u'"' || text_[pos_] == u'\'')) return readQuoted();
    std::u16string value;
    while (pos_ < text_.size() && text_[pos_] != u';') value += text_[pos_++];
    while (!value.empty() && isBlank(value.back())) value.pop_back();
    return value;
  }

  std::u16string readQuoted() {
    const size_t start = pos_;
    const char16_t quote = text_[pos_++];
    std::u16string value;
    for (;;) {
      if (pos_ == text_.size()) malformed(start, u"a quoted value has no closing quote");
      if (text_[pos_] == quote) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
          value += quote;
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      value += text_[pos_++];
    }
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] != u';')
      malformed(pos_, u"text follows a quoted value");
    return value;
  }

  std::u16string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::u16string buildConnectionString(const std::u16string& targetFolder,
                                     const std::u16string& password) {
  std::u16string dataSource = targetFolder;
  dataSource += kDatabaseFile;
  std::u16string out(kProviderPiece);
  out += quotedIfNeeded(dataSource);
  out += kPasswordPiece;
  out += quotedIfNeeded(password);
  out += u';';
  return out;
}

std::vector<std::pair<std::u16string, std::u16string>> parseConnectionString(
    const std::u16string& connectionString) {
  return Parser(connectionString).pairs();
}

}  // namespace lorvanta

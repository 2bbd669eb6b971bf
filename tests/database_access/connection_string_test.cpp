#include "database_access/connection_string.h"

#include <gtest/gtest.h>

#include "common/utf16.h"
#include "database_access/database_access.h"

namespace lorvanta {
namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

Pairs expectedPairs(const std::u16string& folder, const std::u16string& password) {
  return {{u"Provider", u"Microsoft.Jet.OLEDB.4.0"},
          {u"Data Source", folder + u"\\dbQOR.mdb"},
          {u"Jet OLEDB:Database Password", password}};
}

TEST(ConnectionString, OrdinaryValuesGiveExactlyTheSixPieces) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\Tarvosel\\QOR54", u"CopperLeafStorm"},
      {u"", u""},
      {u"D:\\", u"p w"},
      {u"C:\\a=b\\Déclaration ß", u"x==y"},
      {u"\\\\server\\share\\QOR", u"ÄÖÜ\U0001F600"},
  };
  for (const auto& [folder, password] : cases) {
    SCOPED_TRACE(toUtf8(folder));
    EXPECT_EQ(buildConnectionString(folder, password),
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder +
                  u"\\dbQOR.mdb;Jet OLEDB:Database Password=" + password + u";");
  }
}

TEST(ConnectionString, QuotesFollowTheOleDbRule) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\a;b", u"\"C:\\a;b\\dbQOR.mdb\""},
      {u"C:\\it's", u"\"C:\\it's\\dbQOR.mdb\""},
      {u"C:\\say \"hi\"", u"'C:\\say \"hi\"\\dbQOR.mdb'"},
      {u"C:\\it's \"x\"", u"\"C:\\it's \"\"x\"\"\\dbQOR.mdb\""},
      {u" C:\\lead", u"\" C:\\lead\\dbQOR.mdb\""},
      {u"=C:\\x", u"\"=C:\\x\\dbQOR.mdb\""},
  };
  for (const auto& [folder, dataSource] : cases) {
    SCOPED_TRACE(toUtf8(folder));
    EXPECT_EQ(buildConnectionString(folder, u"pw"),
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dataSource +
                  u";Jet OLEDB:Database Password=pw;");
  }
  EXPECT_EQ(buildConnectionString(u"C:\\x", u" pw;"),
            u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\x\\dbQOR.mdb;"
            u"Jet OLEDB:Database Password=\" pw;\";");
}

TEST(ConnectionString, NoFolderOrPasswordCanChangeAnotherKeyword) {
  const std::u16string hostile[] = {
      u"",
      u";",
      u"\"",
      u"'",
      u"\"\"",
      u"''",
      u"'\"",
      u"\"'",
      u"Provider=x;",
      u";Jet OLEDB:Database Password=y",
      u"C:\\a\";Provider=x;Data Source=\"",
      u"C:\\a';Provider=x;'",
      u"  C:\\Tarvosel\\QOR54  ",
      u" ",
      u"\t",
      u"C:\\",
      u"C:\\Tarvosel\\QOR54\\",
      u"C:\\Pajak\\Déclaration\\税務\\Ärger",
      u"==",
      u"a=b;c==d",
  };
  for (const auto& folder : hostile) {
    for (const auto& password : hostile) {
      SCOPED_TRACE(toUtf8(folder) + " | " + toUtf8(password));
      EXPECT_EQ(parseConnectionString(buildConnectionString(folder, password)),
                expectedPairs(folder, password));
    }
  }
}

TEST(ConnectionString, ParsesTheOleDbSyntax) {
  const std::pair<std::u16string, Pairs> cases[] = {
      {u"", {}},
      {u" ; ;", {}},
      {u"a=1", {{u"a", u"1"}}},
      {u"  Data Source  =  C:\\x y  ;", {{u"Data Source", u"C:\\x y"}}},
      {u"k=\" v \" ; j='a''b'", {{u"k", u" v "}, {u"j", u"a'b"}}},
      {u"k=\"say \"\"hi\"\"\"", {{u"k", u"say \"hi\""}}},
      {u"k=it's;j=a\"b", {{u"k", u"it's"}, {u"j", u"a\"b"}}},
      {u"key==word=value", {{u"key=word", u"value"}}},
      {u"k=a=b", {{u"k", u"a=b"}}},
      {u"k=;j=1;k=2", {{u"k", u""}, {u"j", u"1"}, {u"k", u"2"}}},
  };
  for (const auto& [text, pairs] : cases) {
    SCOPED_TRACE(toUtf8(text));
    EXPECT_EQ(parseConnectionString(text), pairs);
  }
}

TEST(ConnectionString, RefusesMalformedTextWithoutShowingValues) {
  const std::u16string malformed[] = {
      u"Provider", u"a=1;secret", u"=secret", u" =secret", u"k=\"secret", u"k='secret''",
      u"k=\"secret\"x;",
  };
  for (const auto& text : malformed) {
    SCOPED_TRACE(toUtf8(text));
    try {
      parseConnectionString(text);
      ADD_FAILURE() << "accepted";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.description().find(u"secret"), std::u16string::npos);
      EXPECT_EQ(error.description().rfind(u"The connection string is malformed at character ", 0),
                0u);
    }
  }
}

}  // namespace
}  // namespace lorvanta

/*
 * Checks that parseQuery turns one narrow form of SELECT into a table name and a list of column
 * and value conditions, and refuses other text with a JetError. Accepted texts are compared with
 * the complete expected result, the order of conditions included. Refused texts must name what the
 * parser wanted at the point where it stopped. No database is opened, so the names need not exist
 * anywhere.
 */
#include "jet/operation/query_parser.h"

#include <gtest/gtest.h>

#include "common/utf16.h"
#include "jet/base/error.h"

namespace lorvanta::jet {
namespace {

TEST(QueryParser, AcceptsTheFormInAnySpelling) {
  struct Case {
    std::u16string text;
    std::u16string table;
    std::vector<Condition> conditions;
  };
  // Inside a literal two quotes stand for one: '0''6' gives 0'6, and '''' gives a single quote.
  // Brackets let a name hold a space or be a keyword, and the trailing space in 'x y ' is kept.
  const Case cases[] = {
      {u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'", u"tblTabel",
       {{u"KdTab", u"06"}, {u"KdRec", u"455"}}},
      {u"SELECT * FROM tblTabel", u"tblTabel", {}},
      {u"select*from [tbl Tabel]where[Kd Tab]='0''6'and KdRec=''", u"tbl Tabel",
       {{u"Kd Tab", u"0'6"}, {u"KdRec", u""}}},
      {u"  sElEcT\t*\r\nfRoM t  wHeRe a = 'x y '  ", u"t", {{u"a", u"x y "}}},
      {u"SELECT * FROM [select] WHERE [and] = ''''", u"select", {{u"and", u"'"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    SelectQuery q = parseQuery(c.text);
    EXPECT_EQ(q.table, c.table);
    // The loop below indexes q.conditions by the expected count, so a shorter result must stop the
    // test first.
    ASSERT_EQ(q.conditions.size(), c.conditions.size());
    for (std::size_t i = 0; i < c.conditions.size(); ++i) {
      EXPECT_EQ(q.conditions[i].column, c.conditions[i].column);
      EXPECT_EQ(q.conditions[i].value, c.conditions[i].value);
    }
  }
}

TEST(QueryParser, RefusesEverythingElseSayingWhere) {
  struct Case {
    std::u16string text;
    const char* mentions;
  };
  // After a complete table name only WHERE may follow, so the semicolon case mentions WHERE; after
  // a complete condition only AND may, which is what the OR and ORDER BY cases mention.
  const Case cases[] = {
      {u"", "SELECT"},
      {u"SELECT KdTab FROM tblTabel", "'*'"},
      {u"SELECT * tblTabel", "FROM"},
      {u"SELECT * FROM", "table name"},
      {u"SELECT * FROM tblTabel WHERE", "column name"},
      {u"SELECT * FROM tblTabel WHERE KdTab", "'='"},
      {u"SELECT * FROM tblTabel WHERE KdTab = 06", "text value"},
      {u"SELECT * FROM tblTabel WHERE KdTab = '06", "not closed"},
      {u"SELECT * FROM tblTabel WHERE KdTab = '06' OR KdRec = '455'", "AND"},
      {u"SELECT * FROM tblTabel WHERE KdTab = '06' AND", "column name"},
      {u"SELECT * FROM tblTabel; DELETE FROM tblTabel", "WHERE"},
      {u"SELECT * FROM [tblTabel", "not closed"},
      {u"SELECT * FROM []", "empty name"},
      {u"SELECT * FROM tblTabel WHERE KdTab <> '06'", "'='"},
      {u"SELECT * FROM WHERE", "table name"},
      {u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = '455' ORDER BY KdTab", "AND"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    try {
      parseQuery(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const JetError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Query);
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Syntax error"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace lorvanta::jet

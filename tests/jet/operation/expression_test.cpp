// Defaults and validation rules: the expressions on their own, then through
// the real insert into databases whose columns carry them.
#include "jet/operation/expression.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/utf16.h"
#include "jet/base/error.h"
#include "jet/create/create_database.h"
#include "jet/create/create_database_file.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/value_convert.h"
#include "jet/structure/row.h"
#include "jet/structure/value_format.h"

namespace lorvanta::jet {
namespace {

namespace fs = std::filesystem;
using Kind = ExprValue::Kind;

// The whole part counts days and the fraction is the time of day, so .75 is 18:00. The expected
// results of Date() (46374), time() (0.75) and the default =Date()+1 (2026-12-19) are derived from
// this value, so they have to change together with it.
constexpr double kNow = 46374.75;  // 2026-12-18 18:00

// Runs f and turns a thrown JetError into its message. An empty result means that no JetError
// came, which the tests read as success; an exception of another type passes through and fails the
// test.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const JetError& e) {
    return e.what();
  }
  return "";
}

TEST(Expression, ConstantsEvaluateAsJetEvaluatesThem) {
  // str counts for Text results, number for the other kinds. A Null row is compared by number too,
  // so a Null result has to carry 0 there.
  struct Case {
    const char* text;
    Kind kind;
    double number;
    const char16_t* str;
  };
  const Case cases[] = {
      {"1+2*3", Kind::Number, 7, u""},
      {"(1+2)*3", Kind::Number, 9, u""},
      {"-2^2", Kind::Number, -4, u""},
      {"2^-1", Kind::Number, 0.5, u""},
      {"7 \\ 2", Kind::Number, 3, u""},
      {"-7 \\ 2", Kind::Number, -3, u""},
      {"2.5 \\ 1", Kind::Number, 2, u""},  // operands rounded half to even
      {"7 Mod -3", Kind::Number, 1, u""},
      {"-7 mod 3", Kind::Number, -1, u""},
      {"10/4", Kind::Number, 2.5, u""},
      {"1.5E3 - .5e-1", Kind::Number, 1499.95, u""},
      {"\"A\" & 'B' & \"C\"\"D\" & 'it''s'", Kind::Text, 0, u"ABC\"Dit's"},
      {"\"x\" & 1+2", Kind::Text, 0, u"x3"},
      {"Null & \"A\"", Kind::Text, 0, u"A"},
      {"Null + 1", Kind::Null, 0, u""},
      {"\"1\" + 2", Kind::Number, 3, u""},
      {"\"a\" + \"b\"", Kind::Text, 0, u"ab"},
      {"#1/31/2020#", Kind::Date, 43861, u""},
      {"#2020-01-31 18:00#", Kind::Date, 43861.75, u""},
      {"#1/31/2020 6:00:00 PM# + 1", Kind::Date, 43862.75, u""},
      {"#1/2/2020# - #1/1/2020#", Kind::Number, 1, u""},
      {"Date()", Kind::Date, 46374, u""},
      {"Now()", Kind::Date, kNow, u""},
      {"time()", Kind::Date, 0.75, u""},
      {"Yes", Kind::Boolean, -1, u""},
      {"off", Kind::Boolean, 0, u""},
      {"Not True", Kind::Boolean, 0, u""},
      {"True And Null", Kind::Null, 0, u""},
      {"False And Null", Kind::Boolean, 0, u""},
      {"True Or Null", Kind::Boolean, -1, u""},
      {"True Xor True", Kind::Boolean, 0, u""},
      {"3 Between 1 And 5", Kind::Boolean, -1, u""},
      {"3 Not Between 1 And 2", Kind::Boolean, -1, u""},
      {"\"b\" In (\"A\",\"B\")", Kind::Boolean, -1, u""},
      {"Null In (1,2)", Kind::Null, 0, u""},
      {"\"abc\" = \"ABC\"", Kind::Boolean, -1, u""},
      {"\"abc\" < \"abd\"", Kind::Boolean, -1, u""},
      {"\"Surat\" Like \"s*t\"", Kind::Boolean, -1, u""},
      {"\"A7\" Like \"[a-c]#\"", Kind::Boolean, -1, u""},
      {"\"d7\" Like \"[!a-c]?\"", Kind::Boolean, -1, u""},
      {"\"ab\" Like \"a\"", Kind::Boolean, 0, u""},
      {"Null Is Null", Kind::Boolean, -1, u""},
      {"1 Is Not Null", Kind::Boolean, -1, u""},
      {"Len(\"SSP\") + Len(125)", Kind::Number, 6, u""},
      {"Len(Null)", Kind::Null, 0, u""},
      {"#1/1/2020# < Date()", Kind::Boolean, -1, u""},
      {"null", Kind::Null, 0, u""},
  };
  ExprContext context;
  context.now = kNow;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Declared outside the lambda so that the result outlives errorOf. The ASSERT ends the test at
    // the first text that is refused, since v would then still be an untouched default.
    ExprValue v;
    ASSERT_EQ(errorOf([&] { v = Expression::parse(fromUtf8(c.text)).evaluate(context); }), "");
    EXPECT_EQ(v.kind, c.kind);
    // Fractions such as 1499.95 or a time of day are not exact in a double, hence the small
    // tolerance.
    if (c.kind == Kind::Text) EXPECT_EQ(v.text, c.str);
    else EXPECT_NEAR(v.number, c.number, 1e-9);
  }
}

TEST(Expression, RefusesWhatItCannotEvaluateAndSaysWhy) {
  // Each text is paired with a fragment that its message must contain, mostly the offending name
  // or the reason.
  const std::pair<const char*, const char*> cases[] = {
      {"DMax(\"a\",\"b\")+1", "DMax()"},
      {"[Harga]*2", "[Harga]"},
      {"1/0", "division by zero"},
      {"5 Mod 0", "division by zero"},
      {"\"abc\" * 2", "no number"},
      {"#13/45/2020#", "no date"},
      {"\"open", "not closed"},
      {"1 +", "ends too early"},
      {"(1", "')' is missing"},
      {"1 2", "'2' was not expected"},
      {"Forms!F!X", "no meaning"},
      {"3 Between 1", "Between needs And"},
      {"1 Eqv 1", "'Eqv' was not expected"},
      {"12abc", "no number"},
      {"\"x\" & 2.5", "regional number format"},
      {"Len(Date())", "regional date format"},
      {"\"x\" & True", "language of the system"},
      {"1.2.3", "no number"},
      {"1e999", "no number"},
  };
  ExprContext context;
  for (const auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    // Parsing and evaluating share one lambda, so the refusal may come from either step. The
    // context has no field lookup, which is why [Harga] has to be refused by name.
    const std::string error = errorOf([&] { Expression::parse(fromUtf8(text)).evaluate(context); });
    // A text that is accepted leaves error empty, the fragment is not found, and the case fails as
    // well.
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
}

// A column rule may leave out its field (">0"); a bare value means "= value".
TEST(Expression, ColumnRulesTakeTheirFieldAsTheLeftSide) {
  struct Case {
    const char* rule;
    // The column's value, given both as the implied left side and as the answer to a field
    // reference such as [F].
    ExprValue self;
    std::optional<bool> passes;  // nothing: Null, which lets the row through
  };
  auto number = [](double d) { ExprValue v; v.kind = Kind::Number; v.number = d; return v; };
  auto text = [](const char16_t* s) { ExprValue v; v.kind = Kind::Text; v.text = s; return v; };
  // A bare value is compared with the field on each side of Or: "A" Or "B" with C becomes C = "A"
  // Or C = "B", which is False. In the same way Not "X" with X is Not (X = "X"), also False. A
  // default ExprValue is Null, so >0 on it gives Null, while Is Not Null gives a real False.
  const Case cases[] = {
      {">0", number(5), true},
      {">0", number(-5), false},
      {">0", ExprValue{}, std::nullopt},
      {">=0 And <=100", number(100), true},
      {"Between 1 And 9", number(10), false},
      {"Not Between 1 And 9", number(10), true},
      {"In (\"A\",\"B\")", text(u"b"), true},
      {"Not In (\"A\",\"B\")", text(u"A"), false},
      {"\"A\" Or \"B\"", text(u"C"), false},
      {"\"A\" Or \"B\"", text(u"B"), true},
      {"Not \"X\"", text(u"X"), false},
      {"Like \"SS*\"", text(u"SSP"), true},
      {"Not Like \"SS*\"", text(u"SSP"), false},
      {"Is Not Null", ExprValue{}, false},
      {"Is Null Or (>=0 And <=1000)", number(5000), false},
      {"<>\"\"", text(u""), false},
      {"Len([F])>=4", text(u"SSP"), false},
      {"Len([F]) Between 1 And 3", text(u"SSP"), true},
      {"=5", number(5), true},
      {"5", number(5), true},
      {">=#1/1/2000#", ExprValue{Kind::Date, 36526, {}, {}}, true},
  };
  ExprContext context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Answers any field name with the case's value. It captures c by reference, so it is set anew
    // in each round.
    context.field = [&](std::u16string_view) -> std::optional<ExprValue> { return c.self; };
    ExprValue v;
    ASSERT_EQ(errorOf([&] { v = Expression::parse(fromUtf8(c.rule), Expression::Mode::ColumnRule).evaluate(context, &c.self); }), "");
    if (!c.passes) {
      EXPECT_TRUE(v.null());
    } else {
      EXPECT_EQ(v.kind, Kind::Boolean);
      // True is stored as -1, so the test is for nonzero and not for 1.
      EXPECT_EQ(v.number != 0, *c.passes);
    }
  }
}

// A fresh database in a temporary folder, removed afterwards.
class TempDatabase {
 public:
  // The process id keeps test programs running side by side apart, and the counter keeps databases
  // within one process apart. Clearing the folder first removes what an earlier process with the
  // same id may have left.
  explicit TempDatabase(const create::DatabaseDesign& design) {
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("lorvanta-expr-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    create::createDatabase(path(), design);
  }
  ~TempDatabase() {
    // The error_code form reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path path() const { return dir_ / "db.mdb"; }
  // The whole file as it is on disk, for comparing it before and after a refused insert.
  std::vector<char> bytes() const {
    std::ifstream in(path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path dir_;
};

create::ColumnDesign columnOf(const char16_t* name, format::ColumnType type, const char16_t* defaultValue) {
  create::ColumnDesign c;
  c.name = name;
  c.type = type;
  c.defaultValue = defaultValue;
  c.allowZeroLength = true;
  return c;
}

// Defaults of every type through the insert, as Update gives them to a new
// row (the creator's own rows are stored as given).
TEST(Expression, DefaultsOfEveryTypeGoInThroughTheInsert) {
  struct Case {
    format::ColumnType type;
    const char16_t* expression;
    const char* stored;  // formatValue of the stored value
  };
  const Case cases[] = {
      {format::kTypeLong, u"=1+2", "3"},
      {format::kTypeLong, u"-(2+3)", "-5"},
      {format::kTypeLong, u"2.5", "2"},
      {format::kTypeInteger, u"7 \\ 2", "3"},
      {format::kTypeInteger, u"Yes", "-1"},
      {format::kTypeByte, u"=2^3", "8"},
      {format::kTypeCurrency, u"-1.23456", "-1.2346"},
      {format::kTypeSingle, u"2.5E1", "25"},
      {format::kTypeDouble, u"10/4", "2.5"},
      {format::kTypeNumeric, u"=12.346", "12.35"},
      {format::kTypeNumeric, u"-0.5", "-0.50"},
      {format::kTypeNumeric, u"-12345678901234.56", "-12345678901234.56"},
      {format::kTypeDateTime, u"#1/31/2020#", "2020-01-31 00:00:00"},
      {format::kTypeDateTime, u"#1/31/2020 10:30:00 PM#", "2020-01-31 22:30:00"},
      {format::kTypeDateTime, u"=Date()+1", "2026-12-19 00:00:00"},
      {format::kTypeDateTime, u"\"2015-06-30\"", "2015-06-30 00:00:00"},
      {format::kTypeBoolean, u"=No", "False"},
      {format::kTypeBoolean, u"Not False", "True"},
      {format::kTypeBoolean, u"-1", "True"},
      {format::kTypeText, u"\"A\" & 'B'", "AB"},
      {format::kTypeText, u"\"say \"\"hi\"\"\"", "say \"hi\""},
      {format::kTypeText, u"5", "5"},
      {format::kTypeText, u"=\"No \" & 1+1", "No 2"},
      {format::kTypeText, u"Null", "NULL"},
      {format::kTypeMemo, u"'catatan'", "catatan"},
  };
  create::TableDesign t;
  t.name = u"tblTabel";
  create::ColumnDesign key = columnOf(u"Kunci", format::kTypeLong, u"");
  t.columns.push_back(key);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::u16string name = u"F" + fromUtf8(std::to_string(i));
    t.columns.push_back(columnOf(name.c_str(), cases[i].type, cases[i].expression));
    if (cases[i].type == format::kTypeNumeric) t.columns.back().scale = 2;
  }
  t.indexes = {{u"PrimaryKey", {{u"Kunci", true}}, true}};
  t.rows = [n = 0, columns = std::size(cases) + 1](Row& out) mutable {
    if (n++ == 1) return false;
    out.assign(columns, Value{});
    out[0] = create::integerValue(1);
    return true;
  };
  create::DatabaseDesign design;
  design.creationDate = kNow;
  design.tables.push_back(t);
  TempDatabase db(design);
  {
    std::unique_ptr<Database> session = openForUpdate(db.path(), u"");
    Table table = session->table(u"tblTabel");
    NewRow row = startRow(table);
    assignText(table, row, u"Kunci", u"2");
    insertRow(*session, table, row, kNow);
  }
  auto opened = Database::open(Pager::open(db.path(), OpenMode::Read), u"");
  Table table = opened->table(u"tblTabel");
  int rows = 0;
  scanRows(opened->pager(), table.def, [&](const RowBytes& r) {
    const Row row = decodeRow(opened->pager(), table.def, r);
    ++rows;
    if (row[0].integer != 2) return true;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(formatValue(row[i + 1]), cases[i].stored) << toUtf8(cases[i].expression);
    }
    return true;
  });
  EXPECT_EQ(rows, 2);
}

// Each rule on a column of its type, and a row that keeps or breaks it; a
// broken rule leaves the file as it was.
TEST(Expression, RulesOfEveryTypeAreCheckedThroughTheInsert) {
  struct Case {
    format::ColumnType type;
    const char16_t* rule;
    const char16_t* value;  // assigned; empty: left Null
    bool passes;
  };
  const Case cases[] = {
      {format::kTypeLong, u">0", u"5", true},
      {format::kTypeLong, u">0", u"-5", false},
      {format::kTypeLong, u">0", u"", true},
      {format::kTypeInteger, u"Between -10 And 10", u"11", false},
      {format::kTypeByte, u"In (1,2,3)", u"2", true},
      {format::kTypeCurrency, u">=0.01", u"0.005", false},
      {format::kTypeDouble, u"<1E3 And >-1E3", u"999.5", true},
      {format::kTypeSingle, u"<>0", u"0", false},
      {format::kTypeNumeric, u"<=99.99", u"100", false},
      {format::kTypeDateTime, u">=#1/1/2000# And <=Date()", u"2010-05-05", true},
      {format::kTypeDateTime, u">=#1/1/2000#", u"1999-12-31", false},
      {format::kTypeBoolean, u"True", u"No", false},
      {format::kTypeText, u"Like \"SS?\"", u"SSP", true},
      {format::kTypeText, u"Like \"[0-9]#\"", u"4a", false},
      {format::kTypeText, u"Is Not Null And <>\"\"", u"", false},
      {format::kTypeText, u"Len([F])<=3", u"SSPX", false},
      {format::kTypeMemo, u"Not Like \"*rahasia*\"", u"data RAHASIA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.rule) + " with '" + toUtf8(c.value) + "'");
    create::TableDesign t;
    t.name = u"tblTabel";
    t.columns.push_back(columnOf(u"Kunci", format::kTypeLong, u""));
    t.columns.push_back(columnOf(u"F", c.type, u""));
    t.columns.back().validationRule = c.rule;
    if (c.type == format::kTypeNumeric) t.columns.back().scale = 2;
    t.indexes = {{u"PrimaryKey", {{u"Kunci", true}}, true}};
    create::DatabaseDesign design;
    design.tables.push_back(t);
    TempDatabase db(design);
    const auto before = db.bytes();
    std::string error = errorOf([&] {
      std::unique_ptr<Database> session = openForUpdate(db.path(), u"");
      Table table = session->table(u"tblTabel");
      NewRow row = startRow(table);
      assignText(table, row, u"Kunci", u"1");
      if (*c.value) assignText(table, row, u"F", c.value);
      insertRow(*session, table, row, kNow);
    });
    if (c.passes) {
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_EQ(error, "One or more values are prohibited by the validation rule '" + toUtf8(c.rule) +
                         "' set for 'tblTabel.F'. Enter a value that the expression for this field can accept.");
    EXPECT_TRUE(db.bytes() == before) << "the file changed";
  }
}

}  // namespace
}  // namespace lorvanta::jet

// Databases the engine creates, read back by readers no one here wrote
// (mdbtools, mdb-reader, the format notes' checkers) and by the engine itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "common/utf16.h"
#include "create_readers.h"
#include "fixtures.h"
#include "jet/base/error.h"
#include "jet/create/create_bulk_insert.h"
#include "jet/create/create_database.h"
#include "jet/create/create_database_file.h"
#include "jet/operation/query.h"
#include "jet/operation/verify.h"
#include "jet/structure/header.h"
#include "jet/structure/row.h"
#include "shapes/table_shapes.h"

namespace lorvanta::jet {
namespace {

using create::DatabaseDesign;
using namespace testing;
namespace fs = std::filesystem;

// Gives a test its own directory, named after process and test, so that tests run side by side do
// not touch each other's files.
class CreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');  // a parameterised test's "Name/case"
    dir_ = fs::temp_directory_path() / ("lorvanta_create_" + std::to_string(::getpid()) + "_" + test);
    // Clears what an earlier run with the same process number may have left.
    // RefusesWhatJetWouldRefuseAndWritesNothing counts the directory's entries and needs it to
    // start empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

struct TableCase {
  std::string shape;
  std::u16string name;
  std::uint64_t rows;
};

struct ShapeCase {
  const char* title;
  std::u16string password;
  std::vector<TableCase> tables;
  bool accessMaps = false;
};

// Builds a new design at every call. A table's rows come from a function that yields one row per
// call and is used up by reading, so the comparisons make their own.
DatabaseDesign specOf(const ShapeCase& c) {
  DatabaseDesign design;
  design.password = c.password;
  design.creationDate = 46374.5;  // 2026-12-18 12:00
  design.accessMaps = c.accessMaps;
  for (const TableCase& t : c.tables) design.tables.push_back(create::shapeTable(t.shape, t.name, t.rows));
  return design;
}

// Returns the table's rows as tab-separated lines, in the order a full scan meets them. The scan
// is forced so that the rows come from the table's own pages and not by way of an index; callers
// compare the list in order, so a row out of place fails as well.
std::vector<std::string> engineRows(Database& db, const std::u16string& name) {
  SelectQuery all;
  all.table = name;
  QueryResult r = runQuery(db, all, QueryPlan::Scan);
  std::vector<std::string> out;
  // The query yields places, not values: the bytes of each row are fetched by its place and then
  // decoded with the table's columns.
  for (RowLocation at : r.rows) {
    auto bytes = rowAt(db.pager(), r.table.def, at);
    Row row = decodeRow(db.pager(), r.table.def, *bytes);
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += (i ? "\t" : "") + canonicalField(r.table.def.columns[i].type, row[i]);
    }
    out.push_back(line);
  }
  return out;
}

// Two of the tools report through their exit status. The survey is judged by its text instead,
// which must hold neither PROBLEM nor walk_error.
void expectFormatCheckersPass(const fs::path& file) {
  fs::path tools = sharedDir() / "jet4" / "tools";
  for (const char* tool : {"storage_invariants.py", "index_verify.py"}) {
    CommandResult r = runCommand("python3 " + quoteArg((tools / tool).string()) + " " + quoteArg(file.string()));
    EXPECT_EQ(r.status, 0) << tool << ":\n" << r.output;
  }
  CommandResult survey = runCommand("python3 " + quoteArg((tools / "index_survey.py").string()) + " " +
                                    quoteArg(file.string()));
  EXPECT_EQ(survey.output.find("PROBLEM"), std::string::npos) << survey.output;
  EXPECT_EQ(survey.output.find("walk_error"), std::string::npos) << survey.output;
}

// The row counts pick the structure under test: 0 leaves tables empty, 20000 gives the primary key
// a second level, and 1500 rows of every type reach deeper indexes and long values. The last case
// combines both large tables with accessMaps set.
const ShapeCase kShapes[] = {
    {"reference table with password", u"CopperLeafStorm", {{"tblTabel", u"tblTabel", 30}}},
    {"every type beside the reference table", u"", {{"all-types", u"Semua", 70}, {"tblTabel", u"tblTabel", 5}}},
    {"empty tables", u"x", {{"tblTabel", u"tblTabel", 0}, {"all-types", u"Kosong", 0}}},
    {"two-level primary key", u"", {{"tblTabel", u"tblTabel", 20000}}},
    {"several levels and long values", u"", {{"all-types", u"Besar", 1500}}},
    {"tblTabel as administrators extend it", u"CopperLeafStorm", {{"designs", u"tblTabel", 300}}},
    // Inline maps that the rows outgrow: the table's, an index's and the
    // memo column's owned maps become reference maps, the free-space maps move.
    {"Access layout grown", u"", {{"all-types", u"Besar", 1500}, {"tblTabel", u"tblTabel", 20000}}, true},
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.title; }

// gtest takes letters, digits and underscores in a test name, so other characters become
// underscores: "empty tables" turns into empty_tables. The cast keeps isalnum from getting a
// negative value, for which it is undefined.
std::string shapeName(const ::testing::TestParamInfo<ShapeCase>& info) {
  std::string name = info.param.title;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

class CreatedShape : public CreateTest, public ::testing::WithParamInterface<ShapeCase> {};

INSTANTIATE_TEST_SUITE_P(EveryShape, CreatedShape, ::testing::ValuesIn(kShapes), shapeName);

// Writes one database and reads it with the engine, the mdbtools programs and mdb-reader. What
// they return is compared with rows generated afresh from the same shape, so the readers are
// checked against the input and not just against each other.
TEST_P(CreatedShape, ReadsBackTheSameInEveryReader) {
  const ShapeCase& c = GetParam();
  // Twelve characters of the title, so the first case gives "reference ta.mdb". The blank in it is
  // one reason the path goes through quoteArg in the commands below.
  fs::path file = dir_ / (std::string(c.title).substr(0, 12) + ".mdb");
  create::createDatabase(file, specOf(c));
  const std::string password = toUtf8(c.password);

  auto db = Database::open(Pager::open(file, OpenMode::Read), c.password);
  VerifyReport report = verifyDatabase(*db);
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());

  CommandResult tables = runCommand("mdb-tables -1 " + quoteArg(file.string()));
  EXPECT_EQ(tables.status, 0) << tables.output;
  CommandResult schema = runCommand("mdb-schema " + quoteArg(file.string()));
  EXPECT_EQ(schema.status, 0) << schema.output;
  CommandResult keys = runCommand("mdb-schema " + quoteArg(file.string()) + " postgres");

  std::vector<std::string> reader = mdbReaderLines(file, password);
  ASSERT_FALSE(reader.empty());
  EXPECT_EQ(reader[0], "password " + (password.empty() ? std::string("(none)") : password));
  EXPECT_EQ(reader[1], "created 2026-12-18T12:00:00.000Z");
  EXPECT_EQ(reader[2], "systemtables MSysObjects,MSysACEs,MSysQueries,MSysRelationships");

  for (const TableCase& t : c.tables) {
    const std::string name = toUtf8(t.name);
    SCOPED_TRACE(name);
    // A function and not a value, because each comparison below needs a generator that has not
    // been read yet.
    auto shape = [&] { return create::shapeTable(t.shape, t.name, t.rows); };
    std::vector<std::string> expected = expectedRows(shape());
    // Guards the expectation itself: with the wrong number of generated rows the comparisons would
    // prove little.
    ASSERT_EQ(expected.size(), t.rows);
    EXPECT_NE(tables.output.find(name + "\n"), std::string::npos) << tables.output;
    EXPECT_NE(schema.output.find("CREATE TABLE [" + name + "]"), std::string::npos);
    if (t.shape == "tblTabel") {
      EXPECT_NE(keys.output.find("PRIMARY KEY (\"kdtab\", \"kdrec\")"), std::string::npos) << keys.output;
    }

    EXPECT_EQ(engineRows(*db, t.name), expected);
    EXPECT_EQ(mdbExportRows(file, name, shape()), expectedRows(shape(), true));
    std::vector<std::string> fromReader;
    std::string count;
    for (const auto& line : reader) {
      // rfind with position 0 tests for a prefix. "row ", the name and a blank are 5 characters
      // plus the name, 13 for tblTabel; "table " makes it 7 plus the name. The blank after the
      // name keeps a longer name with the same beginning from matching.
      if (line.rfind("row " + name + " ", 0) == 0) fromReader.push_back(line.substr(5 + name.size()));
      if (line.rfind("table " + name + " ", 0) == 0) count = line.substr(7 + name.size());
    }
    EXPECT_EQ(count, std::to_string(t.rows));
    EXPECT_EQ(fromReader, expected);
  }
  if (haveFixtures()) expectFormatCheckersPass(file);
}

TEST_F(CreateTest, PasswordOpensTheFileAndAWrongOneIsRefused) {
  fs::path locked = dir_ / "locked.mdb", open = dir_ / "open.mdb";
  create::createDatabase(locked, specOf({"", u"CopperLeafStorm", {{"tblTabel", u"tblTabel", 3}}}));
  create::createDatabase(open, specOf({"", u"", {{"tblTabel", u"tblTabel", 3}}}));

  EXPECT_NO_THROW(Database::open(Pager::open(locked, OpenMode::Read), u"CopperLeafStorm"));
  for (const std::u16string wrong : {u"copperleafstorm", u"CopperLeafStor", u"", u"SomethingElse"}) {
    try {
      Database::open(Pager::open(locked, OpenMode::Read), wrong);
      ADD_FAILURE() << "opened with a wrong password";
    } catch (const JetError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::WrongPassword);
      // The refusal must not give the stored password away in its text.
      EXPECT_EQ(std::string(e.what()).find("CopperLeafStorm"), std::string::npos);
    }
  }
  // Without a stored password any password opens, as with Jet.
  EXPECT_NO_THROW(Database::open(Pager::open(open, OpenMode::Read), u"CopperLeafStorm"));
  EXPECT_NO_THROW(Database::open(Pager::open(open, OpenMode::Read), u""));

  // mdb-reader does not check Jet 4 passwords itself; it decodes the stored one,
  // which must be exactly the given text.
  auto lines = mdbReaderLines(locked, "SomethingElse");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "password CopperLeafStorm");
  EXPECT_EQ(mdbReaderLines(open, "")[0], "password (none)");
}

TEST_F(CreateTest, HeaderIsJet4GeneralSortOrderWithTheCreationDate) {
  fs::path file = dir_ / "header.mdb";
  create::createDatabase(file, specOf({"", u"pw", {}}));
  // Opened for update because writeRefusal is checked below: the created file must be one the
  // engine is willing to write to.
  auto db = Database::open(Pager::open(file, OpenMode::Update), u"pw");
  const DatabaseHeader& h = db->header();
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.codePage, 1252);
  EXPECT_EQ(h.databaseKey, 0u);
  EXPECT_TRUE(h.generalLegacySortOrder());
  EXPECT_DOUBLE_EQ(h.creationDate, 46374.5);
  EXPECT_TRUE(h.hasPassword);
  EXPECT_TRUE(db->writeRefusal().empty()) << db->writeRefusal();
  // The design has no tables of its own, so the four counted are the system tables that
  // ReadsBackTheSameInEveryReader finds listed by mdb-reader.
  EXPECT_EQ(db->catalog().tables(true).size(), 4u);
}

TEST_F(CreateTest, RefusesWhatJetWouldRefuseAndWritesNothing) {
  // Takes the reference table's columns and keys and replaces its rows with the given ones. The
  // rows are copied into the function, and its own index moves on by one per call until it returns
  // false for the end.
  auto reference = [](std::vector<std::vector<std::u16string>> rows) {
    create::TableDesign t = create::referenceTable(u"tblTabel", 0);
    t.rows = [rows, i = std::size_t{0}](Row& out) mutable {
      if (i == rows.size()) return false;
      out.clear();
      // A string can't express a null, so a marker text stands for one here; an empty string stays
      // a zero-length text.
      for (auto& v : rows[i]) out.push_back(v == u"<null>" ? create::nullValue() : create::textValue(v));
      ++i;
      return true;
    };
    return t;
  };
  struct Case {
    const char* title;
    DatabaseDesign design;
    const char* says;
  };
  std::vector<Case> cases;
  cases.push_back({"duplicate key, case and trailing blanks ignored", {}, "allows each value once"});
  cases.back().design.tables.push_back(reference({{u"06", u"abc", u"x", u"y"}, {u"06", u"ABC ", u"x", u"y"}}));
  cases.push_back({"null in the primary key", {}, "requires"});
  cases.back().design.tables.push_back(reference({{u"<null>", u"1", u"x", u"y"}}));
  cases.push_back({"text longer than the column", {}, "3 characters for 2"});
  cases.back().design.tables.push_back(reference({{u"066", u"1", u"x", u"y"}}));
  cases.push_back({"zero-length text where not allowed", {}, "zero-length"});
  cases.back().design.tables.push_back(reference({{u"06", u"1", u"", u"y"}}));
  cases.push_back({"password longer than 20 characters", {}, "20 characters"});
  cases.back().design.password = u"abcdefghijklmnopqrstu";
  cases.push_back({"index over a missing column", {}, "lacks"});
  cases.back().design.tables.push_back(create::referenceTable(u"tblTabel", 1));
  cases.back().design.tables.back().indexes.push_back({u"Nope", {{u"Nothing", true}}});
  cases.push_back({"table twice", {}, "twice"});
  cases.back().design.tables.push_back(create::referenceTable(u"tblTabel", 1));
  // The names differ in letter case alone and must still clash.
  cases.back().design.tables.push_back(create::referenceTable(u"TBLTABEL", 1));
  // The cases share one file name, which works because each must leave no file behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::path file = dir_ / "refused.mdb";
    try {
      create::createDatabase(file, c.design);
      ADD_FAILURE() << "created";
    } catch (const JetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(file));
  }
  // Looks at the whole directory, so a leftover file under another name, such as a temporary one,
  // fails too.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(CreateTest, CreatedDatabaseTakesInsertsAndStillVerifies) {
  fs::path file = dir_ / "insert.mdb";
  create::createDatabase(file, specOf({"", u"CopperLeafStorm",
                                       {{"tblTabel", u"tblTabel", 30}, {"all-types", u"Semua", 8}}}));
  // Five more generated rows, then the registration's own row.
  auto reference = [i = std::uint64_t{30}](Row& out) mutable {
    // i starts at 30 and ends at 35: 30 to 34 give five generated rows and 35 the fixed one, six
    // in all, the number insertRows must report.
    if (i > 35) return false;
    std::vector<std::u16string> v = i < 35 ? create::referenceRow(i, 35)
                                           : std::vector<std::u16string>{u"06", u"455", u"Surat Setoran Pajak (SSP)", u"SSP"};
    ++i;
    out.clear();
    for (auto& text : v) out.push_back(create::textValue(text));
    return true;
  };
  EXPECT_EQ(create::insertRows(file, u"CopperLeafStorm", u"tblTabel", reference), 6u);
  // Generated rows 16 and 25 of the all-types shape: plain names, nothing left
  // to a default; their IDs come from the autonumber.
  create::TableDesign generator = create::allTypesTable(u"Semua", 26);
  std::vector<Row> picked;
  Row row;
  // The generator can only be read forwards, so 26 rows are drawn and the ones numbered 16 and 25
  // kept.
  for (int n = 0; generator.rows(row); ++n) {
    if (n == 16 || n == 25) picked.push_back(row);
  }
  auto more = [&picked, i = std::size_t{0}](Row& out) mutable {
    if (i == picked.size()) return false;
    out = picked[i++];
    return true;
  };
  EXPECT_EQ(create::insertRows(file, u"CopperLeafStorm", u"Semua", more), 2u);

  auto db = Database::open(Pager::open(file, OpenMode::Read), u"CopperLeafStorm");
  VerifyReport report = verifyDatabase(*db);
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
  std::vector<std::string> expected = expectedRows(create::referenceTable(u"tblTabel", 35));
  expected.push_back("06\t455\tSurat Setoran Pajak (SSP)\tSSP");
  EXPECT_EQ(engineRows(*db, u"tblTabel"), expected);
  std::vector<std::string> semua = engineRows(*db, u"Semua");
  // 8 rows from the creation plus the 2 inserted. The last row has ID 10 and the key of generated
  // row 25; the first 10 characters of its line hold just these two fields.
  ASSERT_EQ(semua.size(), 10u);
  EXPECT_EQ(semua.back().substr(0, 10), "10\tK100025");
  EXPECT_EQ(db->table(u"Semua").def.lastAutonumber, 10u);

  std::vector<std::string> fromReader;
  for (const auto& line : mdbReaderLines(file, "CopperLeafStorm")) {
    if (line.rfind("row tblTabel ", 0) == 0) fromReader.push_back(line.substr(13));
  }
  EXPECT_EQ(fromReader, expected);
  EXPECT_EQ(mdbExportRows(file, "tblTabel", create::referenceTable(u"tblTabel", 0)), expected);
  if (haveFixtures()) expectFormatCheckersPass(file);
}

TEST_F(CreateTest, RowsGoInByTheBatchAndARefusedRowKeepsTheOnesBeforeIt) {
  fs::path file = dir_ / "batches.mdb";
  create::createDatabase(file, specOf({"", u"", {{"tblTabel", u"tblTabel", 30}}}));
  // Rows 30..39 of a 40-row table, four to a commit; the eighth repeats the first key.
  std::vector<std::vector<std::u16string>> rows;
  for (std::uint64_t i = 30; i < 40; ++i) rows.push_back(create::referenceRow(i, 40));
  rows[7] = create::referenceRow(0, 40);
  auto source = [&rows, i = std::size_t{0}](Row& out) mutable {
    if (i == rows.size()) return false;
    out.clear();
    for (auto& text : rows[i++]) out.push_back(create::textValue(text));
    return true;
  };
  try {
    // Four rows to a commit: the first four go in together, the next three come before the refused
    // one in the second batch. These three must be kept too, which makes 7 new rows and 37 in
    // total.
    create::insertRows(file, u"", u"tblTabel", source, 4);
    ADD_FAILURE() << "the repeated key went in";
  } catch (const JetError& e) {
    EXPECT_NE(std::string(e.what()).find("allows each value once"), std::string::npos) << e.what();
  }
  auto db = Database::open(Pager::open(file, OpenMode::Read), u"");
  VerifyReport report = verifyDatabase(*db);
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
  std::vector<std::string> expected = expectedRows(create::referenceTable(u"tblTabel", 30));
  for (std::size_t i = 0; i < 7; ++i) {
    std::string line;
    // The tab goes in front of a field once the line holds text, so this depends on the first
    // field, a key, not being empty.
    for (const auto& v : rows[i]) line += (line.empty() ? "" : "\t") + toUtf8(v);
    expected.push_back(line);
  }
  EXPECT_EQ(engineRows(*db, u"tblTabel"), expected);
  EXPECT_EQ(db->table(u"tblTabel").def.rowCount, 37u);
  EXPECT_EQ(mdbExportRows(file, "tblTabel", create::referenceTable(u"tblTabel", 0)), expected);
  if (haveFixtures()) expectFormatCheckersPass(file);
}

TEST_F(CreateTest, NeverReplacesAnExistingFile) {
  fs::path file = dir_ / "there.mdb";
  // The unnamed stream is closed at the end of this statement, so the text is in the file before
  // createDatabase meets it.
  std::ofstream(file) << "precious";
  EXPECT_THROW(create::createDatabase(file, specOf({"", u"", {{"tblTabel", u"tblTabel", 1}}})), JetError);
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "precious");
}

TEST_F(CreateTest, ToolMakesTheDescribedDatabase) {
  const std::string tool = LORVANTA_JETCREATE;
  fs::path file = dir_ / "demo.mdb";
  CommandResult r = runCommand(quoteArg(tool) + " create " + quoteArg(file.string()) +
                               " --password CopperLeafStorm --table tblTabel --rows 30");
  ASSERT_EQ(r.status, 0) << r.output;
  auto db = Database::open(Pager::open(file, OpenMode::Read), u"CopperLeafStorm");
  EXPECT_EQ(engineRows(*db, u"tblTabel"), expectedRows(create::referenceTable(u"tblTabel", 30)));
  EXPECT_NE(runCommand(quoteArg(tool) + " create " + quoteArg(file.string()) + " --table t").status, 0);
}

// create --encode leaves the file as Access's "Encode Database" does (the key
// in the header, every page from 1 on encoded with it), which mdb-export
// reads; grow keeps the encoding, and jetdb sees through it.
TEST_F(CreateTest, ToolMakesAndGrowsAnEncodedDatabase) {
  const std::string jetcreate = quoteArg(LORVANTA_JETCREATE);
  const std::string jetdb = "JETDB_PASSWORD=CopperLeafStorm " + quoteArg(LORVANTA_JETDB);
  const fs::path file = dir_ / "encoded.mdb";
  const std::string named = " " + quoteArg(file.string());
  // Keys that must be refused with status 2 before a file appears: zero in two spellings, a
  // non-hexadecimal letter, nine digits where a 32-bit key has room for eight, a negative number
  // and nothing. The quotes keep the empty key as an argument of its own.
  for (const char* key : {"0", "00000000", "x1", "123456789", "-1", ""}) {
    SCOPED_TRACE(std::string("--encode '") + key + "'");
    CommandResult r = runCommand(jetcreate + " create" + named + " --encode '" + key + "' --table tblTabel");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_FALSE(fs::exists(file));
  }
  CommandResult made = runCommand(jetcreate + " create" + named +
                                  " --password CopperLeafStorm --encode 5a4b3c2d --table tblTabel --rows 30");
  ASSERT_EQ(made.status, 0) << made.output;
  CommandResult grown = runCommand(jetcreate + " grow" + named + " --password CopperLeafStorm --table tblTabel --rows 1500");
  ASSERT_EQ(grown.status, 0) << grown.output;

  // Pages 0 and 1 are taken straight from the file, past the pager, which hands pages out decoded.
  const std::vector<std::uint8_t> bytes = readBytes(file);
  PageData page0, page1;
  std::copy_n(bytes.begin(), format::kPageSize, page0.begin());
  std::copy_n(bytes.begin() + format::kPageSize, format::kPageSize, page1.begin());
  EXPECT_EQ(readHeader(page0).databaseKey, 0x5a4b3c2du);
  auto db = Database::open(Pager::open(file, OpenMode::Read), u"CopperLeafStorm");
  // Decoded, page 1 begins with the mark of a data page; the stored bytes must differ from it,
  // which shows that the page really is encoded on disk.
  EXPECT_EQ((*db->pager().page(1))[0], format::kPageData);
  EXPECT_FALSE(page1 == *db->pager().page(1)) << "page 1 is stored plain";
  // 30 rows from create and 1500 from grow.
  EXPECT_EQ(engineRows(*db, u"tblTabel").size(), 1530u);
  EXPECT_EQ(mdbExportRows(file, "tblTabel", create::referenceTable(u"tblTabel", 0)).size(), 1530u);

  CommandResult tables = runCommand(jetdb + named + " tables");
  EXPECT_EQ(tables.status, 0) << tables.output;
  EXPECT_NE(tables.output.find("tblTabel\t"), std::string::npos) << tables.output;
  CommandResult query = runCommand(jetdb + named + " query \"SELECT * FROM tblTabel WHERE KdTab = '01'\"");
  EXPECT_EQ(query.status, 0) << query.output;
  // KdTab is the first column of the primary key, so a condition on it alone must be answered by
  // the index.
  EXPECT_NE(query.output.find(" by index"), std::string::npos) << query.output;
  CommandResult verify = runCommand(jetdb + named + " verify");
  EXPECT_EQ(verify.status, 0) << verify.output;
  EXPECT_NE(verify.output.find("ok, "), std::string::npos) << verify.output;
}

}  // namespace
}  // namespace lorvanta::jet

// The registration on tblTabel as administrators extend it (designsTable: a
// GUID AutoNumber primary key, Decimal, Currency, Single, Double, Yes/No,
// descending indexes, defaults that are constant expressions, column and
// table validation rules): the row goes in with every default Jet would give
// it, or a broken or unreadable rule refuses it and leaves the file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "common/utf16.h"
#include "insert_support.h"
#include "jet/create/create_database.h"
#include "jet/create/create_database_file.h"
#include "registration_run.h"
#include "shapes/table_shapes.h"

namespace lorvanta {
namespace {

using namespace jet::testing;
namespace fs = std::filesystem;

const std::u16string kPassword = u"CopperLeafStorm";

// A folder whose dbQOR.mdb holds tblTabel made from designsTable, changed by `adjust`.
class DesignedTarget {
 public:
  DesignedTarget(std::uint64_t rows, const std::function<void(jet::create::TableDesign&)>& adjust) {
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("lorvanta-designs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    jet::create::DatabaseDesign design;
    design.password = kPassword;
    design.tables.push_back(jet::create::designsTable(u"tblTabel", rows));
    adjust(design.tables.back());
    jet::create::createDatabase(database(), design);
  }
  ~DesignedTarget() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path folder() const { return dir_; }
  fs::path database() const { return dir_ / "dbQOR.mdb"; }

 private:
  fs::path dir_;
};

jet::create::ColumnDesign& column(jet::create::TableDesign& t, const std::u16string& name) {
  for (auto& c : t.columns) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("no column " + toUtf8(name));
}

std::vector<std::string> registerOnce(const fs::path& folder) { return registrationMessages(folder, kPassword); }

TEST(InsertDesigns, EveryDesignTakesTheRowWithJetsDefaults) {
  LORVANTA_REQUIRE_FIXTURES();
  DesignedTarget target(60, [](jet::create::TableDesign&) {});
  const auto exportedBefore = exportedRows(target.database(), "tblTabel");
  const auto readerBefore = readerRows(target.database(), kPassword, "tblTabel");

  ASSERT_EQ(registerOnce(target.folder()), std::vector<std::string>{"Selesai"});

  const auto exportedNew = added(exportedBefore, exportedRows(target.database(), "tblTabel"));
  ASSERT_EQ(exportedNew.size(), 1u);
  const auto readerNew = added(readerBefore, readerRows(target.database(), kPassword, "tblTabel"));
  ASSERT_EQ(readerNew.size(), 1u);
  // #1/31/2020#, =1+2, -5, 2.5E1, 10/4, True, 7 \ 2, (3 Mod 2) * -1 + 2, "A" & 'B' & "C""D", 'A'.
  for (const char* part : {R"x("KdTab":"06")x", R"x("KdRec":"455")x", R"x("Singkat":"SSP")x",
                           R"x("Tanggal":"2020-01-31T00:00:00.000Z")x", R"x("Nilai":"3.00")x",
                           R"x("Harga":"-5.0000")x", R"x("Berat":25)x", R"x("Rasio":2.5)x", R"x("Aktif":true)x",
                           R"x("Urut":3)x", R"x("Jumlah":1)x", R"x("Catatan":"ABC\"D")x", R"x("Status":"A")x"}) {
    EXPECT_NE(readerNew[0].find(part), std::string::npos) << part << " in " << readerNew[0];
  }
  EXPECT_EQ(readerNew[0].find(R"x("ID":null)x"), std::string::npos) << readerNew[0];
  expectFileChecksPass(target.database(), kPassword);
  ASSERT_EQ(registerOnce(target.folder()), std::vector<std::string>{"Selesai"});
  EXPECT_EQ(exportedRows(target.database(), "tblTabel").size(), 61u);
}

// A rule the row breaks shows its ValidationText (Jet's own message when it
// has none); one that cannot be evaluated is named with its field. The file
// stays byte for byte.
TEST(InsertDesigns, BrokenOrUnreadableRulesRefuseTheRow) {
  LORVANTA_REQUIRE_FIXTURES();
  using jet::create::TableDesign;
  struct Case {
    const char* what;
    std::uint64_t rows;  // 0 where the creator itself could not check the rows
    std::function<void(TableDesign&)> adjust;
    std::string message;  // after "Insert gagal.\r\n"; a part of it when `exact` is false
    bool exact;
  };
  const Case cases[] = {
      {"column rule with a text", 20,
       [](TableDesign& t) {
         column(t, u"Singkat").validationRule = u"Len([Singkat])>=4";
         column(t, u"Singkat").validationText = u"Singkat minimal 4 huruf";
       },
       "Singkat minimal 4 huruf", true},
      {"column rule without a text", 20,
       [](TableDesign& t) { column(t, u"Status").defaultValue = u"\"C\""; column(t, u"Status").validationText.clear(); },
       "One or more values are prohibited by the validation rule 'In (\"A\",\"B\")' set for 'tblTabel.Status'. "
       "Enter a value that the expression for this field can accept.",
       true},
      {"table rule", 20,
       [](TableDesign& t) {
         t.validationRule = u"[Singkat]<>\"SSP\" And [Tanggal]<=Date()";
         t.validationText = u"SSP sudah dipakai";
       },
       "SSP sudah dipakai", true},
      {"rule calling an unknown function", 0,
       [](TableDesign& t) { column(t, u"Uraian").validationRule = u"DLookUp(\"x\",\"y\")<>1"; },
       "Field 'tblTabel.Uraian' has the validation rule 'DLookUp(\"x\",\"y\")<>1', which this engine cannot check",
       false},
      {"default beyond a constant expression", 0,
       [](TableDesign& t) { column(t, u"Urut").defaultValue = u"=DMax(\"Urut\",\"tblTabel\")+1"; },
       "The default value '=DMax(\"Urut\",\"tblTabel\")+1' of field 'tblTabel.Urut' is an expression this "
       "engine cannot evaluate",
       false},
      {"default outside the rule", 20, [](TableDesign& t) { column(t, u"Harga").defaultValue = u"-5000"; },
       "Harga di luar batas", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignedTarget target(c.rows, c.adjust);
    const auto before = readBytes(target.database());
    const auto messages = registerOnce(target.folder());
    ASSERT_EQ(messages.size(), 1u);
    if (c.exact) {
      EXPECT_EQ(messages[0], "Insert gagal.\r\n" + c.message);
    } else {
      EXPECT_TRUE(messages[0].starts_with("Insert gagal.\r\n")) << messages[0];
      EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    }
    EXPECT_TRUE(readBytes(target.database()) == before) << "the file changed";
  }
}

}  // namespace
}  // namespace lorvanta

// The registration's whole path through ADO, Lorvanta.exe driven from outside
// as in window_e2e_test.cpp, with the ADO stand-in (ado_standin/module.cpp) in
// place of ADO and the Jet provider. The stand-in's log shows every call the
// program made, in order, with each argument's VARIANT type and value, and the
// last release of each object.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ado_standin/standin_control.h"
#include "app_driver.h"
#include "standin_registration.h"

namespace lorvanta::test {
namespace {

using Lines = std::vector<std::string>;

constexpr wchar_t kFolder[] = L"C:\\Data QOR";

const std::string kConnectionString =
    "\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data QOR\\dbQOR.mdb;"
    "Jet OLEDB:Database Password=CopperLeafStorm;\"";
const std::string kQuery = "\"Select * From tblTabel Where KdTab = '06' And KdRec = '455'\"";
const std::string kMissing = "VT_ERROR 0x80020004";  // an optional argument left out

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
std::string narrow(const std::wstring& ascii) { return std::string(ascii.begin(), ascii.end()); }

Lines opening() {
  return {"create Connection#1",
          "Connection#1.put_ConnectionString " + kConnectionString,
          "Connection#1.Open null null null -1",
          "create Recordset#1",
          "Recordset#1.Open VT_BSTR " + kQuery + " VT_DISPATCH Connection#1 1 3 -1"};
}

Lines addingCode455(const std::string& updateOutcome) {
  return {"Recordset#1.get_EOF -> true",
          "Recordset#1.AddNew " + kMissing + " " + kMissing,
          "Recordset#1.put_Collect VT_BSTR \"KdTab\" VT_BSTR \"06\"",
          "Recordset#1.put_Collect VT_BSTR \"KdRec\" VT_BSTR \"455\"",
          "Recordset#1.put_Collect VT_BSTR \"Uraian\" VT_BSTR \"Surat Setoran Pajak (SSP)\"",
          "Recordset#1.put_Collect VT_BSTR \"Singkat\" VT_BSTR \"SSP\"",
          "Recordset#1.Update " + kMissing + " " + kMissing + updateOutcome};
}

// Without the thread's error object, the program reads the description from
// the connection's Errors collection.
Lines readingTheError(const std::string& description) {
  return {"create Errors#1",
          "Connection#1.get_Errors -> Errors#1",
          "Errors#1.get_Count -> 1",
          "create Error#1",
          "Errors#1.get_Item VT_I4 0 -> Error#1",
          "Error#1.get_Description -> \"" + description + "\"",
          "release Error#1",
          "release Errors#1"};
}

const Lines kBothReleased = {"release Recordset#1", "release Connection#1"};

Lines joined(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Case {
  const char* name;
  const wchar_t* answer;
  const char* description;  // of the failure; none when the registration succeeds
  Lines beforeTheBox;       // the log when the message box shows
  Lines afterTheBox;        // what follows once it is closed
  const wchar_t* errorObject = nullptr;  // ado_standin::kErrorsOnly: none for the thread
};

constexpr char kFileMissing[] = "Could not find file 'C:\\Data QOR\\dbQOR.mdb'.";
constexpr char kTableMissing[] = "Cannot find the input table or query 'tblTabel'.";
constexpr char kDuplicate[] = "The changes would create duplicate values in the index.";
// ADO's own text for a field the record set does not have.
constexpr char kNoSuchField[] =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";
const std::string kJetDuplicateKey = narrow(ado_standin::kDuplicateKeyDescription);
const std::string kFailed = " -> 0x80004005";

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> cases() {
  Lines openingFails = opening();
  openingFails.back() += kFailed;
  const Lines connectionOpenFails = {"create Connection#1",
                                     "Connection#1.put_ConnectionString " + kConnectionString,
                                     "Connection#1.Open null null null -1" + kFailed};
  Lines singkatMissing = addingCode455("");
  singkatMissing.pop_back();
  singkatMissing.back() += " -> 0x800A0CC1";
  // The description comes from the thread's error object, as ADO sets it;
  // the Errors collection is read only without one.
  return {
      {"RowMissing", ado_standin::kRowMissing, nullptr,
       joined({opening(), addingCode455(""), kBothReleased}), {}},
      {"RowThere", ado_standin::kRowThere, nullptr,
       joined({opening(), {"Recordset#1.get_EOF -> false"}, kBothReleased}), {}},
      // No record set is made: the connection alone goes after the box.
      {"ConnectionOpenFails", ado_standin::kConnectionOpenFails, kFileMissing, connectionOpenFails,
       {"release Connection#1"}},
      {"ConnectionOpenFailsWithErrorsOnly", ado_standin::kConnectionOpenFails, kFileMissing,
       joined({connectionOpenFails, readingTheError(kFileMissing)}), {"release Connection#1"},
       ado_standin::kErrorsOnly},
      {"RecordsetOpenFails", ado_standin::kRecordsetOpenFails, kTableMissing, openingFails, kBothReleased},
      {"UpdateFails", ado_standin::kUpdateFails, kDuplicate, joined({opening(), addingCode455(kFailed)}),
       kBothReleased},
      {"UpdateFailsWithErrorsOnly", ado_standin::kUpdateFails, kDuplicate,
       joined({opening(), addingCode455(kFailed), readingTheError(kDuplicate)}), kBothReleased,
       ado_standin::kErrorsOnly},
      {"UpdateFailsOnADuplicateKey", ado_standin::kDuplicateKey, kJetDuplicateKey.c_str(),
       joined({opening(), addingCode455(" -> 0x80040E2F")}), kBothReleased},
      // ADO's own failure: nothing in Errors, the error object alone.
      {"AFieldTheTableLacks", ado_standin::kSingkatMissing, kNoSuchField, joined({opening(), singkatMissing}),
       kBothReleased},
  };
}

std::wstring temporaryFile() {
  wchar_t folder[MAX_PATH];
  wchar_t file[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"ado", 0, file);
  return file;
}

// One line each, so that a failure shows the difference line by line.
std::string text(const Lines& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

Lines logLines(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  Lines lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The objects made and never released, by the log.
Lines unreleased(const Lines& log) {
  Lines live;
  for (const std::string& line : log) {
    if (line.rfind("create ", 0) == 0) live.push_back(line.substr(7));
    if (line.rfind("release ", 0) == 0) std::erase(live, line.substr(8));
  }
  return live;
}

HWND messageBoxOf(const RunningProgram& program) {
  return program.findDialog([](HWND w) { return textOf(w) == L"Lorvanta"; });
}

// The box's text: its one visible label that is not an icon.
std::wstring messageOf(HWND box) {
  for (HWND child : childrenInZOrder(box))
    if (classOf(child) == L"Static" && IsWindowVisible(child) &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && !textOf(child).empty())
      return textOf(child);
  return {};
}

HWND okButtonOf(HWND box) {
  for (HWND child : childrenInZOrder(box))
    if (classOf(child) == L"Button" && IsWindowVisible(child) && textOf(child) == L"OK")
      return child;
  return nullptr;
}

std::wstring hostPath(const char* path) { return windowsPathOfHostPath(wide(path)); }

class StandinE2eTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    log_ = temporaryFile();
    SetEnvironmentVariableW(ado_standin::kLogVariable, log_.c_str());
    SetEnvironmentVariableW(ado_standin::kAnswerVariable, GetParam().answer);
    const char* description = GetParam().description;
    SetEnvironmentVariableW(ado_standin::kDescriptionVariable,
                            description ? wide(description).c_str() : nullptr);
    SetEnvironmentVariableW(ado_standin::kErrorObjectVariable, GetParam().errorObject);
    ASSERT_NO_THROW(registration_.emplace(hostPath(LORVANTA_ADO_STANDIN)));
  }
  void TearDown() override {
    registration_.reset();
    for (const wchar_t* name : {ado_standin::kLogVariable, ado_standin::kAnswerVariable,
                                ado_standin::kDescriptionVariable, ado_standin::kErrorObjectVariable})
      SetEnvironmentVariableW(name, nullptr);
    DeleteFileW(log_.c_str());
  }

  std::wstring log_;
  std::optional<StandinRegistration> registration_;
};

TEST_P(StandinE2eTest, OkRunsTheRegistrationThroughAdo) {
  const Case& c = GetParam();
  RunningProgram program;
  const HWND txtDrive = program.control(L"Edit", L"");
  SendMessageW(txtDrive, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kFolder));
  program.click(program.control(L"Button", L"Ok"));

  HWND box = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (box = messageBoxOf(program)) != nullptr; }))
      << "no message box; the stand-in logged " << testing::PrintToString(logLines(log_));
  const std::wstring expected =
      c.description ? L"Insert gagal.\r\n" + wide(c.description) : L"Selesai";
  EXPECT_EQ(messageOf(box), expected);
  EXPECT_EQ(text(logLines(log_)), text(c.beforeTheBox));

  const HWND ok = okButtonOf(box);
  ASSERT_NE(ok, nullptr);
  program.click(ok);
  if (!c.description) {
    EXPECT_EQ(program.waitForExit(), 0) << "Selesai closes the window";
  } else {
    ASSERT_TRUE(waitUntil([&] { return messageBoxOf(program) == nullptr; }));
    const Lines whole = joined({c.beforeTheBox, c.afterTheBox});
    EXPECT_TRUE(waitUntil([&] { return logLines(log_).size() >= whole.size(); }));
    Sleep(300);
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(IsWindowVisible(program.mainWindow())) << "the window is kept after a failure";
    EXPECT_EQ(textOf(txtDrive), kFolder);
  }
  const Lines log = logLines(log_);
  EXPECT_EQ(text(log), text(joined({c.beforeTheBox, c.afterTheBox})));
  EXPECT_EQ(text(unreleased(log)), "") << "COM objects the program never released";
}

INSTANTIATE_TEST_SUITE_P(Answers, StandinE2eTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(StandinRegistrationTest, PutsWineEntriesBack) {
  using Values = std::vector<std::optional<StandinRegistration::Value>>;
  const auto current = [] {
    Values values;
    for (const wchar_t* objectClass : kStandinClasses) {
      values.push_back(StandinRegistration::serverValue(objectClass, nullptr));
      values.push_back(StandinRegistration::serverValue(objectClass, L"ThreadingModel"));
    }
    return values;
  };
  const Values before = current();
  {
    StandinRegistration registration(hostPath(LORVANTA_ADO_STANDIN));
    EXPECT_NE(current(), before);
  }
  EXPECT_EQ(current(), before);
}

}  // namespace
}  // namespace lorvanta::test

// The registration and its check without a window, on the scripted database:
// the lines printed and the exit status.
#include "unattended/unattended_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/utf16.h"
#include "fake_database.h"

namespace lorvanta {
namespace {

using testing::FakeDatabase;
using testing::Log;
using testing::Script;

const std::u16string kFolder = u"C:\\Tarvosel\\QOR54";
const std::u16string kPassword = u"Sandi Rahasia";

struct Case {
  const char* what;
  int matchingRows;
  std::string failAt;
  bool throwStdException;
  std::vector<std::u16string> lines;
  int exitStatus;
};

std::vector<std::string> printable(const std::vector<std::u16string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(toUtf8(line));
  return out;
}

TEST(RegisterWithoutWindow, PrintsTheWindowsMessageALineEach) {
  const Case cases[] = {
      {"row added", 0, "", false, {u"Selesai"}, kExitDone},
      {"row there already", 1, "", false, {u"Selesai"}, kExitDone},
      {"open fails", 0, "C1.open", false, {u"Insert gagal.", u"Fout: het bestand is vergrendeld."}, kExitFailed},
      {"update fails", 0, "R1.update", false, {u"Insert gagal.", u"Fout: het bestand is vergrendeld."}, kExitFailed},
      {"engine fault", 0, "R1.eof", true, {u"Insert gagal.", u"engine fault"}, kExitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script script{c.matchingRows, c.failAt, u"Fout: het bestand is vergrendeld.", c.throwStdException};
    Log log;
    FakeDatabase database(script, log);
    const Answer answer = registerWithoutWindow(database, kFolder, kPassword);
    EXPECT_EQ(printable(answer.lines), printable(c.lines));
    EXPECT_EQ(answer.exitStatus, c.exitStatus);
    ASSERT_EQ(log.connectionStrings.size(), 1u);
    EXPECT_NE(log.connectionStrings[0].find(u"Data Source=" + kFolder + u"\\dbQOR.mdb;"), std::u16string::npos);
    EXPECT_EQ(log.calls.back(), "C1 released");
    const bool added = std::count(log.calls.begin(), log.calls.end(), "R1.update") == 1;
    EXPECT_EQ(added, c.matchingRows == 0 && c.failAt != "C1.open" && c.failAt != "R1.eof");
  }
}

TEST(RegisterWithoutWindow, ADescriptionOfSeveralLinesGivesSeveralLines) {
  Script script{0, "C1.open", u"Line one.\r\nLine two.\nLine three."};
  Log log;
  FakeDatabase database(script, log);
  EXPECT_EQ(printable(registerWithoutWindow(database, kFolder, kPassword).lines),
            (std::vector<std::string>{"Insert gagal.", "Line one.", "Line two.", "Line three."}));
}

TEST(CheckWithoutWindow, SaysWhetherTheRowIsThereAndAddsNothing) {
  const Case cases[] = {
      {"missing", 0, "", false, {u"Kode 455 belum ada."}, kExitMissing},
      {"present", 1, "", false, {u"Kode 455 sudah ada."}, kExitDone},
      {"present twice", 2, "", false, {u"Kode 455 sudah ada."}, kExitDone},
      {"open fails", 0, "C1.open", false, {u"Pemeriksaan gagal.", u"Fout: het bestand is vergrendeld."}, kExitFailed},
      {"query fails", 0, "R1.eof", true, {u"Pemeriksaan gagal.", u"engine fault"}, kExitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script script{c.matchingRows, c.failAt, u"Fout: het bestand is vergrendeld.", c.throwStdException};
    Log log;
    FakeDatabase database(script, log);
    const Answer answer = checkWithoutWindow(database, kFolder, kPassword);
    EXPECT_EQ(printable(answer.lines), printable(c.lines));
    EXPECT_EQ(answer.exitStatus, c.exitStatus);
    for (const std::string& call : log.calls) {
      EXPECT_EQ(call.find("addNew"), std::string::npos);
      EXPECT_EQ(call.find("update"), std::string::npos);
    }
    // The record set goes first, as in the registration.
    EXPECT_EQ(log.calls.back(), "C1 released");
    for (const auto& line : answer.lines) EXPECT_EQ(line.find(kPassword), std::u16string::npos);
  }
}

TEST(CheckWithoutWindow, AsksAsTheRegistrationAsks) {
  Script script{0, ""};
  Log log;
  FakeDatabase database(script, log);
  checkWithoutWindow(database, kFolder, kPassword);
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           "createConnection", "C1.setConnectionString", "C1.open", "createRecordset",
                           "R1.open(Select * From tblTabel Where KdTab = '06' And KdRec = '455', C1, 1, 3, -1)",
                           "R1.eof", "R1 released", "C1 released"}));
}

}  // namespace
}  // namespace lorvanta

// Lorvanta.exe's unattended mode from outside, as a deployment script runs
// it: the answer on standard output, a line per run in the log, the exit
// status, and no window. Wine has no Jet provider, so every run that reaches the database
// ends at "Provider cannot be found".
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "app_driver.h"
#include "console_run.h"

namespace lorvanta::test {
namespace {

const std::string kNoProvider = "Provider cannot be found. It may not be properly installed.\r\n";
const std::string kUsage = "Usage: Lorvanta.exe [/folder PATH (/quiet | /check) [/log FILE]] | /?\r\n";

std::string fileBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder for logs, with a blank and a non-ASCII letter in its name.
class LogFolder {
 public:
  LogFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"lorvanta log \u00FC " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~LogFolder() {
    DeleteFileW(file().c_str());
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring file() const { return path_ + L"\\lorvanta.log"; }

 private:
  std::wstring path_;
};

TEST(Unattended, AnswersExitStatusesAndNoWindow) {
  const struct {
    const wchar_t* arguments;
    long exitStatus;
    std::string output;
  } cases[] = {
      {L"/folder \"C:\\Tarvosel\\QOR54\" /quiet", 1, "Insert gagal.\r\n" + kNoProvider},
      {L"/FOLDER \"C:\\Program Files\\Tarvosel QOR54\" /Quiet", 1, "Insert gagal.\r\n" + kNoProvider},
      {L"-folder:C:\\Tarvosel\\QOR54 -quiet", 1, "Insert gagal.\r\n" + kNoProvider},
      {L"/folder C:\\Tarvosel\\QOR54 /check", 1, "Pemeriksaan gagal.\r\n" + kNoProvider},
      {L"/Check /Folder C:\\Tarvosel\\QOR54 /Quiet", 2, "/quiet and /check exclude each other.\r\n" + kUsage},
      {L"/bogus /quiet", 2, "Unknown option: /bogus\r\n" + kUsage},
      {L"/folder C:\\Tarvosel\\QOR54", 2, "/folder needs /quiet or /check.\r\n" + kUsage},
      {L"/quiet", 2, "/quiet, /check and /log need /folder PATH.\r\n" + kUsage},
      // No option: ignored.
      {L"/folder C:\\x /quiet extra.mdb", 1, "Insert gagal.\r\n" + kNoProvider},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    const ConsoleRun run = runWithPipedOutput(programPath(), c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.output, c.output);
    EXPECT_FALSE(run.showedAWindow);
  }
}

TEST(Unattended, HelpIsPrintedWithExitZero) {
  const ConsoleRun run = runWithPipedOutput(programPath(), L"/?");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.output.starts_with(kUsage)) << run.output;
  EXPECT_NE(run.output.find("start /wait Lorvanta.exe /folder \"C:\\Tarvosel\\QOR54\" /quiet /log C:\\lorvanta.log\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(run.showedAWindow);
}

// Two PCs (their COMPUTERNAME) and two users write into one log: a line
// each, labelled, with the answer and its reason on that line.
TEST(Unattended, LogGetsALabelledLinePerRun) {
  LogFolder folder;
  const std::wstring log = L"\"" + folder.file() + L"\"";
  SetEnvironmentVariableW(L"COMPUTERNAME", L"PC-KASIR-01");
  SetEnvironmentVariableW(L"USERNAME", L"budi");
  const ConsoleRun first = runWithPipedOutput(programPath(), L"/folder C:\\Tarvosel\\QOR54 /quiet /log " + log);
  SetEnvironmentVariableW(L"COMPUTERNAME", L"PC-GUDANG-02");
  SetEnvironmentVariableW(L"USERNAME", L"sari");
  const ConsoleRun second =
      runWithPipedOutput(programPath(), L"/LOG " + log + L" /folder \"D:\\Data QOR\" /check");
  SetEnvironmentVariableW(L"COMPUTERNAME", nullptr);
  SetEnvironmentVariableW(L"USERNAME", nullptr);
  EXPECT_EQ(first.exitStatus, 1);
  EXPECT_EQ(second.exitStatus, 1);
  // Standard output keeps the answer's own lines.
  EXPECT_EQ(second.output, "Pemeriksaan gagal.\r\n" + kNoProvider);

  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)";
  const std::string version = std::string(" \\| version=") + LORVANTA_VERSION_TEXT_UTF8;
  const std::string reason = R"( \| Provider cannot be found\. It may not be properly installed\.\r\n)";
  // The byte-order mark once, at the start of the new file.
  const std::regex expected("\xEF\xBB\xBF" + stamp + R"( \| computer=PC-KASIR-01 \| user=budi)" + version +
                            R"( \| folder=C:\\Tarvosel\\QOR54 \| Insert gagal\.)" + reason + stamp +
                            R"( \| computer=PC-GUDANG-02 \| user=sari)" + version +
                            R"( \| folder=D:\\Data QOR \| Pemeriksaan gagal\.)" + reason);
  const std::string written = fileBytes(folder.file());
  EXPECT_TRUE(std::regex_match(written, expected)) << written;
}

TEST(Unattended, ALogThatCannotBeOpenedStopsTheRun) {
  const ConsoleRun run = runWithPipedOutput(programPath(), L"/folder C:\\Tarvosel\\QOR54 /quiet /log C:\\no\\such\\folder\\x.log");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.output.starts_with("The log file 'C:\\no\\such\\folder\\x.log' cannot be opened: ")) << run.output;
  EXPECT_EQ(run.output.find("Insert gagal."), std::string::npos) << "the registration ran: " << run.output;
  EXPECT_FALSE(run.showedAWindow);
}

}  // namespace
}  // namespace lorvanta::test

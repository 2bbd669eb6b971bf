// Lorvanta.exe's unattended mode through the ADO stand-in (ado_standin/), as a
// deployment script runs it: the answer on standard output, the exit status,
// no window, and what it asked of ADO; /check never adds or updates a row.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ado_standin/standin_control.h"
#include "app_driver.h"
#include "console_run.h"
#include "standin_registration.h"

namespace lorvanta::test {
namespace {

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::vector<std::string> logLines(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

bool logged(const std::vector<std::string>& log, const std::string& call) {
  for (const std::string& line : log)
    if (line.find(call) != std::string::npos) return true;
  return false;
}

struct Case {
  const wchar_t* arguments;
  const wchar_t* answer;      // the stand-in's
  const char* description;    // of the stand-in's failure, or none
  long exitStatus;
  std::string output;
  bool adds;                  // AddNew called
  bool updates;               // Update called
};

constexpr char kFileMissing[] = "Could not find file 'C:\\Data QOR\\dbQOR.mdb'.";
constexpr char kDuplicate[] = "The changes would create duplicate values in the index.";
constexpr char kNoSuchField[] =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";
const std::wstring kJetDuplicateKey = ado_standin::kDuplicateKeyDescription;

TEST(StandinUnattended, AnswersExitStatusesAndCalls) {
  const Case cases[] = {
      {L"/folder \"C:\\Data QOR\" /quiet", ado_standin::kRowMissing, nullptr, 0, "Selesai\r\n", true, true},
      {L"/folder \"C:\\Data QOR\" /quiet", ado_standin::kRowThere, nullptr, 0, "Selesai\r\n", false, false},
      {L"/folder \"C:\\Data QOR\" /quiet", ado_standin::kUpdateFails, kDuplicate, 1,
       std::string("Insert gagal.\r\n") + kDuplicate + "\r\n", true, true},
      {L"/folder \"C:\\Data QOR\" /quiet", ado_standin::kDuplicateKey, nullptr, 1,
       "Insert gagal.\r\n" + std::string(kJetDuplicateKey.begin(), kJetDuplicateKey.end()) + "\r\n", true, true},
      {L"/folder \"C:\\Data QOR\" /quiet", ado_standin::kSingkatMissing, nullptr, 1,
       std::string("Insert gagal.\r\n") + kNoSuchField + "\r\n", true, false},
      {L"/folder \"C:\\Data QOR\" /check", ado_standin::kRowThere, nullptr, 0, "Kode 455 sudah ada.\r\n", false,
       false},
      {L"/folder \"C:\\Data QOR\" /check", ado_standin::kRowMissing, nullptr, 3, "Kode 455 belum ada.\r\n", false,
       false},
      {L"/folder \"C:\\Data QOR\" /check", ado_standin::kConnectionOpenFails, kFileMissing, 1,
       std::string("Pemeriksaan gagal.\r\n") + kFileMissing + "\r\n", false, false},
  };
  wchar_t folder[MAX_PATH];
  wchar_t log[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, L"ado", 0, log);
  SetEnvironmentVariableW(ado_standin::kLogVariable, log);
  std::optional<StandinRegistration> registration;
  ASSERT_NO_THROW(registration.emplace(windowsPathOfHostPath(wide(LORVANTA_ADO_STANDIN))));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.arguments, c.arguments + wcslen(c.arguments)) << ", "
                                    << std::string(c.answer, c.answer + wcslen(c.answer)));
    DeleteFileW(log);
    SetEnvironmentVariableW(ado_standin::kAnswerVariable, c.answer);
    SetEnvironmentVariableW(ado_standin::kDescriptionVariable,
                            c.description ? wide(c.description).c_str() : nullptr);
    const ConsoleRun run = runWithPipedOutput(programPath(), c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.output, c.output);
    EXPECT_FALSE(run.showedAWindow);
    const std::vector<std::string> calls = logLines(log);
    EXPECT_EQ(logged(calls, ".AddNew"), c.adds);
    EXPECT_EQ(logged(calls, ".Update"), c.updates);
    EXPECT_EQ(calls.empty() ? "" : calls.back(), "release Connection#1") << "the last object released";
  }
  registration.reset();
  for (const wchar_t* name :
       {ado_standin::kLogVariable, ado_standin::kAnswerVariable, ado_standin::kDescriptionVariable})
    SetEnvironmentVariableW(name, nullptr);
  DeleteFileW(log);
}

}  // namespace
}  // namespace lorvanta::test

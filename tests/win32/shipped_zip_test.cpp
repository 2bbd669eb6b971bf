// Lorvanta.exe as the zip ships it, unpacked by scripts/test-package into a
// folder whose name has a blank and non-ASCII letters. The script names the
// exe (LORVANTA_SHIPPED_PROGRAM, a host path) and the version it expects
// (LORVANTA_SHIPPED_VERSION), and reads from Wine's trace which password the
// Lorvanta.ini beside the exe gave, in the window and in the unattended run.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_driver.h"
#include "console_run.h"

namespace lorvanta::test {
namespace {

std::wstring environment(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

std::wstring fileVersionText(const std::wstring& program) {
  DWORD ignored = 0;
  std::vector<char> record(GetFileVersionInfoSizeW(program.c_str(), &ignored));
  if (record.empty() || !GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(record.size()), record.data()))
    return L"<no version record>";
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(record.data(), L"\\StringFileInfo\\040904B0\\FileVersion", &value, &length))
    return L"<no FileVersion>";
  return static_cast<const wchar_t*>(value);
}

HWND messageBoxOf(const RunningProgram& program) {
  return program.findDialog([](HWND w) { return textOf(w) == L"Lorvanta"; });
}

std::wstring messageOf(HWND box) {
  for (HWND child : childrenInZOrder(box))
    if (classOf(child) == L"Static" && !textOf(child).empty()) return textOf(child);
  return {};
}

TEST(ShippedZip, StartsReadsItsIniOnOkAndEndsOnCancelWithZero) {
  const std::wstring program = windowsPathOfHostPath(environment(L"LORVANTA_SHIPPED_PROGRAM"));
  ASSERT_FALSE(program.empty()) << "LORVANTA_SHIPPED_PROGRAM names no program";
  ASSERT_NE(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(fileVersionText(program), environment(L"LORVANTA_SHIPPED_VERSION"));

  // Started from elsewhere: the settings come from beside the exe, not from
  // the working folder.
  RunningProgram lorvanta(program, L"C:\\");
  lorvanta.click(lorvanta.control(L"Button", L"Ok"));
  HWND box = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (box = messageBoxOf(lorvanta)) != nullptr; }));
  // Wine has no Jet provider.
  EXPECT_EQ(messageOf(box),
            L"Insert gagal.\r\nProvider cannot be found. It may not be properly installed.");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(waitUntil([&] { return messageBoxOf(lorvanta) == nullptr; }));

  lorvanta.click(lorvanta.control(L"Button", L"Cancel"));
  EXPECT_EQ(lorvanta.waitForExit(), 0);
}

// As a deployment script runs it, with the log beside the exe (a folder
// name with a blank and non-ASCII letters): no window, the answer printed
// and logged on one line, exit status 1 (no Jet provider under Wine).
TEST(ShippedZip, UnattendedRunPrintsAndLogsTheAnswer) {
  const std::wstring program = windowsPathOfHostPath(environment(L"LORVANTA_SHIPPED_PROGRAM"));
  ASSERT_FALSE(program.empty()) << "LORVANTA_SHIPPED_PROGRAM names no program";
  const std::wstring log = program.substr(0, program.find_last_of(L'\\')) + L"\\lorvanta.log";
  DeleteFileW(log.c_str());
  const std::string answer =
      "Insert gagal.\r\nProvider cannot be found. It may not be properly installed.\r\n";

  const ConsoleRun run =
      runWithPipedOutput(program, L"/folder \"C:\\Tarvosel\\QOR54\" /quiet /log \"" + log + L"\"");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, answer);
  EXPECT_FALSE(run.showedAWindow);
  std::ifstream in(log.c_str(), std::ios::binary);
  const std::string logged(std::istreambuf_iterator<char>(in), {});
  in.close();
  // One line for the run, labelled (unattended_e2e_test.cpp checks each label).
  EXPECT_TRUE(logged.starts_with("\xEF\xBB\xBF" "20")) << logged;
  EXPECT_NE(logged.find(" | computer="), std::string::npos) << logged;
  EXPECT_TRUE(logged.ends_with(" | folder=C:\\Tarvosel\\QOR54 | Insert gagal. | Provider cannot be found. It may "
                               "not be properly installed.\r\n"))
      << logged;
  EXPECT_EQ(logged.find("\r\n"), logged.size() - 2) << logged;
  DeleteFileW(log.c_str());
}

}  // namespace
}  // namespace lorvanta::test

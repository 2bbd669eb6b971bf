// The load step's probe under Wine: only an ordinary file at the probe path
// pre-fills the folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app_driver.h"

namespace lorvanta::test {
namespace {

// Each case prepares the probe path, starts the real program and compares the text in its edit box
// with the expected one. The path has to be ready before RunningProgram is constructed in the test
// body. All cases use the same fixed folders on C:, so they cannot run at the same time on one
// drive, and each clears the path before and after itself.
constexpr wchar_t kProbeFolder[] = L"C:\\Tarvosel\\QUR5";
constexpr wchar_t kProbeFile[] = L"C:\\Tarvosel\\QUR5\\dbQUR.mdb";

enum class Probe { Absent, OrdinaryFile, ReadOnlyFile, HiddenFile, SystemFile, Folder };

struct ProbeCase {
  const char* name;
  Probe probe;
  const wchar_t* expectedText;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ProbeCase& probeCase, std::ostream* out) { *out << probeCase.name; }

class ProbeE2eTest : public testing::TestWithParam<ProbeCase> {
 protected:
  void SetUp() override {
    removeProbe();
    CreateDirectoryW(L"C:\\Tarvosel", nullptr);
    CreateDirectoryW(kProbeFolder, nullptr);
    switch (GetParam().probe) {
      case Probe::Absent: break;
      case Probe::Folder: ASSERT_TRUE(CreateDirectoryW(kProbeFile, nullptr)); break;
      default: {
        const DWORD attributes = GetParam().probe == Probe::ReadOnlyFile ? FILE_ATTRIBUTE_READONLY
                                 : GetParam().probe == Probe::HiddenFile ? FILE_ATTRIBUTE_HIDDEN
                                 : GetParam().probe == Probe::SystemFile ? FILE_ATTRIBUTE_SYSTEM
                                                                         : 0;
        // CREATE_NEW fails when something is left at the path, so an old entry cannot pass for the
        // new one.
        HANDLE file = CreateFileW(kProbeFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        ASSERT_EQ(GetFileAttributesW(kProbeFile) & attributes, attributes)
            << "this file system does not keep the attribute";
      }
    }
  }
  void TearDown() override { removeProbe(); }

  static void removeProbe() {
    // The order matters: a read-only file cannot be deleted until its attribute is cleared, and a
    // folder goes only once it is empty. Calls that do not fit the present case just fail, and
    // their results are ignored.
    SetFileAttributesW(kProbeFile, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(kProbeFile);
    RemoveDirectoryW(kProbeFile);
    RemoveDirectoryW(kProbeFolder);
    RemoveDirectoryW(L"C:\\Tarvosel");
  }
};

TEST_P(ProbeE2eTest, PrefillsTheFolderOnlyForAnOrdinaryFile) {
  RunningProgram program;
  const auto children = childrenInZOrder(program.mainWindow());
  HWND txtDrive = nullptr;
  for (HWND child : children)
    if (classOf(child) == L"Edit") txtDrive = child;
  ASSERT_NE(txtDrive, nullptr);
  EXPECT_EQ(textOf(txtDrive), GetParam().expectedText);
  EXPECT_EQ(program.focus(), txtDrive);
}

// Read-only still counts as ordinary, hidden and system do not. The text filled in is not the
// probe's own folder: the file lies in QUR5, the text names QOR54.
INSTANTIATE_TEST_SUITE_P(
    Probes, ProbeE2eTest,
    testing::Values(ProbeCase{"Absent", Probe::Absent, L""},
                    ProbeCase{"OrdinaryFile", Probe::OrdinaryFile, L"C:\\Tarvosel\\QOR54"},
                    ProbeCase{"ReadOnlyFile", Probe::ReadOnlyFile, L"C:\\Tarvosel\\QOR54"},
                    ProbeCase{"HiddenFile", Probe::HiddenFile, L""},
                    ProbeCase{"SystemFile", Probe::SystemFile, L""},
                    ProbeCase{"Folder", Probe::Folder, L""}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lorvanta::test

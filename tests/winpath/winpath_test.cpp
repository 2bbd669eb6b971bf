#include "winpath/winpath.h"
#include "winpath/wine_prefix.h"
#include "common/utf16.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace lorvanta {
namespace {

// A throwaway Wine prefix: dosdevices/c: -> ../drive_c, d: -> a missing folder.
class WinPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lorvanta-winpath-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // canonical() needs an existing path, so it can only follow mkdtemp.
    root_ = fs::canonical(pattern);
    prefix_ = root_ / "prefix";
    fs::create_directories(prefix_ / "drive_c" / "Tarvosel" / "QOR54");
    fs::create_directories(prefix_ / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    // A link may be made to a target that does not exist, which leaves d: dangling.
    fs::create_directory_symlink("../nowhere", prefix_ / "dosdevices" / "d:");
    std::ofstream(prefix_ / "drive_c" / "Tarvosel" / "QOR54" / "dbQOR.mdb") << "x";
    setenv("WINEPREFIX", prefix_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("WINEPREFIX");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_, prefix_;
};

TEST_F(WinPathTest, DriveLettersGoThroughDosdevicesAndMatchCaseWhenNeeded) {
  // The expected paths keep the link's name c: and do not replace it with drive_c.
  const fs::path drive = prefix_ / "dosdevices" / "c:";
  // In the row with dots, "." is dropped and "x\.." cancels out although there is no x. In the
  // last row tarvosel is still matched to Tarvosel, but from Missing on nothing exists to match,
  // so the rest stays as typed.
  const struct {
    std::u16string windows;
    fs::path host;
  } cases[] = {
      {u"C:\\Tarvosel\\QOR54\\dbQOR.mdb", drive / "Tarvosel/QOR54/dbQOR.mdb"},  // exact case
      {u"c:\\TARVOSEL\\qor54\\DBQOR.MDB", drive / "Tarvosel/QOR54/dbQOR.mdb"},  // other case
      {u"C:/Tarvosel/QOR54/dbQOR.mdb", drive / "Tarvosel/QOR54/dbQOR.mdb"},     // slashes
      {u"C:\\Tarvosel\\QOR54\\", drive / "Tarvosel/QOR54"},                     // trailing backslash
      {u"C:\\", drive},
      {u"C:\\tarvosel\\.\\x\\..\\qor54", drive / "Tarvosel/QOR54"},
      {u"C:\\tarvosel\\Missing\\dbqor.mdb", drive / "Tarvosel/Missing/dbqor.mdb"},  // kept as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.windows).string());
    EXPECT_EQ(resolveWindowsPath(c.windows), c.host);
  }
  // The comparisons above look only at the text of the paths; these two ask the disk.
  EXPECT_TRUE(fs::is_regular_file(resolveWindowsPath(u"c:\\tarvosel\\qor54\\dbqor.mdb")));
  EXPECT_TRUE(fs::is_directory(resolveWindowsPath(u"C:\\Tarvosel\\QOR54\\")));
}

TEST_F(WinPathTest, ExactNameWinsOverOtherCase) {
  // Both spellings now exist side by side, so each request must find its own folder.
  fs::create_directories(prefix_ / "drive_c" / "tarvosel");
  EXPECT_EQ(resolveWindowsPath(u"C:\\tarvosel"), prefix_ / "dosdevices/c:/tarvosel");
  EXPECT_EQ(resolveWindowsPath(u"C:\\Tarvosel"), prefix_ / "dosdevices/c:/Tarvosel");
}

TEST_F(WinPathTest, DriveLinkIsFollowedWhereverItPoints) {
  fs::create_directories(root_ / "elsewhere" / "Data");
  // Removes the link and not the folder behind it; the name must be free before it can be linked
  // again.
  fs::remove(prefix_ / "dosdevices" / "c:");
  fs::create_directory_symlink(root_ / "elsewhere", prefix_ / "dosdevices" / "c:");
  EXPECT_TRUE(fs::is_directory(resolveWindowsPath(u"C:\\data")));
}

TEST_F(WinPathTest, DanglingDriveAndMissingPrefixLeadToNothing) {
  EXPECT_FALSE(fs::exists(resolveWindowsPath(u"D:\\Tarvosel\\QOR54\\dbQOR.mdb")));
  EXPECT_FALSE(fs::exists(resolveWindowsPath(u"E:\\anything")));  // no link for E:

  setenv("WINEPREFIX", (root_ / "no-such-prefix").c_str(), 1);
  const fs::path missing = resolveWindowsPath(u"C:\\Tarvosel\\QOR54\\dbQOR.mdb");
  // Even with no prefix on disk a full path comes back, with the drive letter in lower case.
  EXPECT_EQ(missing, root_ / "no-such-prefix/dosdevices/c:/Tarvosel/QOR54/dbQOR.mdb");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(WinPathTest, PrefixDefaultsToDotWineInHome) {
  unsetenv("WINEPREFIX");
  const char* oldHome = getenv("HOME");
  // Copied first, because setenv may invalidate the pointer that getenv returned.
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(resolveWindowsPath(u"C:\\x"), root_ / ".wine/dosdevices/c:/x");
  // An empty WINEPREFIX counts as not set.
  setenv("WINEPREFIX", "", 1);
  EXPECT_EQ(resolveWindowsPath(u"C:\\x"), root_ / ".wine/dosdevices/c:/x");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

TEST_F(WinPathTest, PathsWithoutDriveAreHostPaths) {
  EXPECT_EQ(resolveWindowsPath(u"relative\\folder/dbQOR.mdb"), fs::path("relative/folder/dbQOR.mdb"));
  EXPECT_EQ(resolveWindowsPath(u"/srv/QOR54\\dbQOR.mdb"), fs::path("/srv/QOR54/dbQOR.mdb"));
  // Empty input stays empty and does not become the current folder.
  EXPECT_EQ(resolveWindowsPath(u""), fs::path());
}

// The same folder picked with "..." (a host path) finds the file the Windows
// path finds, whatever the letter case; exact names still win.
TEST_F(WinPathTest, HostPathsMatchLetterCaseAsWineDoes) {
  const fs::path qor = prefix_ / "drive_c" / "Tarvosel" / "QOR54";
  fs::rename(qor / "dbQOR.mdb", qor / "DBQOR.MDB");
  const std::string host = (prefix_ / "drive_c").string();
  EXPECT_EQ(resolveWindowsPath(fromUtf8(host + "/tarvosel/qor54/dbQOR.mdb")), qor / "DBQOR.MDB");
  EXPECT_EQ(resolveWindowsPath(fromUtf8(host + "\\TARVOSEL\\Qor54\\dbqor.mdb")), qor / "DBQOR.MDB");
  EXPECT_EQ(resolveWindowsPath(u"C:\\Tarvosel\\QOR54\\dbQOR.mdb"), prefix_ / "dosdevices/c:/Tarvosel/QOR54/DBQOR.MDB");
  std::ofstream(qor / "dbQOR.mdb") << "y";
  EXPECT_EQ(resolveWindowsPath(fromUtf8(host + "/Tarvosel/QOR54/dbQOR.mdb")), qor / "dbQOR.mdb");
  // Missing names, "." and "..", and a trailing separator stay as typed.
  EXPECT_EQ(resolveWindowsPath(fromUtf8(host + "/tarvosel/./qor54/../qor54/")),
            prefix_ / "drive_c/Tarvosel/./QOR54/../QOR54/");
  EXPECT_EQ(resolveWindowsPath(fromUtf8(host + "//tarvosel/Missing/x")), prefix_ / "drive_c/Tarvosel/Missing/x");
}

TEST_F(WinPathTest, DriveCIsTheFolderDosdevicesPointsTo) {
  EXPECT_EQ(driveCFolder(), std::optional<fs::path>(prefix_ / "drive_c"));
  fs::remove(prefix_ / "dosdevices" / "c:");
  EXPECT_EQ(driveCFolder(), std::nullopt);
  setenv("WINEPREFIX", (root_ / "absent").c_str(), 1);
  EXPECT_EQ(driveCFolder(), std::nullopt);
}

TEST_F(WinPathTest, NothingToExplainWhenPrefixAndDriveAreThere) {
  EXPECT_EQ(missingDriveExplanation(u"C:\\Tarvosel\\Missing"), u"");
  EXPECT_EQ(missingDriveExplanation(u"/no/such/host/folder"), u"");
  EXPECT_NE(missingDriveExplanation(u"D:\\Data"), u"") << "d: points nowhere";
}

}  // namespace
}  // namespace lorvanta

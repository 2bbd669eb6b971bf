// The program on a real X server does the job: its own Xvfb, a Wine prefix
// whose C:\Tarvosel\QOR54 holds a copy of a fixture, a click on "Ok",
// "Selesai" closed with Enter, exit status 0, and the row in the file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "insert_support.h"
#include "xvfb_session.h"

namespace lorvanta::jet::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lorvanta::testing::Child;
using lorvanta::testing::XvfbSession;

TEST(InsertEndToEnd, OkAddsTheRowSaysSelesaiAndExitsWithZero) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const char* tool : {"Xvfb", "xdotool"}) {
    ASSERT_EQ(runCommand(std::string("command -v ") + tool).status, 0) << tool << " is not installed";
  }
  std::string tmp = (fs::temp_directory_path() / "lorvanta-insert-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmp.data()), nullptr);
  const fs::path root = tmp;
  const fs::path prefix = root / "prefix";
  const fs::path target = prefix / "drive_c" / "Tarvosel" / "QOR54";
  fs::create_directories(prefix / "drive_c" / "Tarvosel" / "QUR5");
  fs::create_directories(target);
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  std::ofstream(prefix / "drive_c" / "Tarvosel" / "QUR5" / "dbQUR.mdb") << "probe";
  fs::copy_file(fixturesDir() / "tblTabel-missing.mdb", target / "dbQOR.mdb");
  fs::permissions(target / "dbQOR.mdb", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(root / "runtime");
  fs::create_directories(root / "config");
  fs::permissions(root / "runtime", fs::perms::owner_all);

  XvfbSession xvfb;
  ASSERT_TRUE(xvfb.running()) << xvfb.error();

  Child program({LORVANTA_PROGRAM},
                {"DISPLAY=" + xvfb.display(), "QT_QPA_PLATFORM=xcb", "WINEPREFIX=" + prefix.string(),
                 "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                 "XDG_CONFIG_HOME=" + (root / "config").string()});
  ASSERT_TRUE(program.started());

  const XvfbSession::Found ids = xvfb.findWindow("Insert Kode 455 - Surat Setor Pajak (SSP)");
  ASSERT_EQ(ids.status, 0) << ids.output;
  // The middle of "Ok" (89, 90, 77 x 25).
  xvfb.run("xdotool mousemove --window " + ids.window + " 127 102 click 1");

  const XvfbSession::Found box = xvfb.findWindow("Lorvanta");
  ASSERT_EQ(box.status, 0) << "no message box: " << box.output;
  xvfb.run("xdotool windowfocus --sync " + box.window + " key --clearmodifiers Return");
  EXPECT_EQ(program.waitFor(15s), std::optional<int>(0)) << "the window did not close after the message";

  const auto rows = exportedRows(target / "dbQOR.mdb", "tblTabel");
  EXPECT_EQ(rows.size(), 31u);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x"), 1);
  expectFileChecksPass(target / "dbQOR.mdb", u"CopperLeafStorm");

  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace lorvanta::jet::testing

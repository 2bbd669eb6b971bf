// The program on a real X server does the job: its own Xvfb, a Wine prefix
// whose C:\Tarvosel\QOR54 holds a copy of a fixture, a click on "Ok",
// "Selesai" closed with Enter, exit status 0, and the row in the file.
#include <gtest/gtest.h>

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
using lorvanta::testing::ProgramHome;
using lorvanta::testing::XvfbSession;

// Also with a journal set aside beside the file: the whole file is checked
// first, under the busy cursor, and the row is still added.
TEST(InsertEndToEnd, OkAddsTheRowSaysSelesaiAndExitsWithZero) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const char* tool : {"Xvfb", "xdotool"}) {
    ASSERT_EQ(runCommand(std::string("command -v ") + tool).status, 0) << tool << " is not installed";
  }
  for (const bool setAside : {false, true}) {
    SCOPED_TRACE(setAside ? "a journal set aside beside the file" : "the file alone");
    ProgramHome home("lorvanta-insert-e2e");
    ASSERT_TRUE(home.made());
    const fs::path target = home.prefix() / "drive_c" / "Tarvosel" / "QOR54";
    fs::create_directories(target);
    fs::copy_file(fixturesDir() / "tblTabel-missing.mdb", target / "dbQOR.mdb");
    fs::permissions(target / "dbQOR.mdb", fs::perms::owner_read | fs::perms::owner_write);
    if (setAside) std::ofstream(target / "dbQOR.mdb-journal-not-applied") << "not a journal";
    fs::create_directories(home.root() / "config");

    XvfbSession xvfb;
    ASSERT_TRUE(xvfb.running()) << xvfb.error();

    Child program = xvfb.start(LORVANTA_PROGRAM, home, {"XDG_CONFIG_HOME=" + (home.root() / "config").string()});
    ASSERT_TRUE(program.started());

    ASSERT_EQ(xvfb.clickOkAndCloseTheAnswer(), "");
    EXPECT_EQ(program.waitFor(15s), std::optional<int>(0)) << "the window did not close after the message";

    const auto rows = exportedRows(target / "dbQOR.mdb", "tblTabel");
    EXPECT_EQ(rows.size(), 31u);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x"), 1);
    expectFileChecksPass(target / "dbQOR.mdb", u"CopperLeafStorm");
  }
}

}  // namespace
}  // namespace lorvanta::jet::testing

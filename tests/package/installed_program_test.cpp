// The Linux program as the Debian package installs it, unpacked by
// scripts/test-package into a scratch root: on its own X server and the demo
// database of scripts/run, "Ok" adds the row, "Selesai" closed with Enter,
// exit status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "insert_support.h"
#include "xvfb_session.h"

namespace lorvanta::jet::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lorvanta::testing::Child;
using lorvanta::testing::ProgramHome;
using lorvanta::testing::XvfbSession;

// Matches on the start of the exported line, so a row with these two codes counts whatever its
// other columns hold. The closing quote and comma belong to the match, so a code such as "4551" is
// not counted.
long rowsOfCode455(const std::vector<std::string>& rows) {
  return std::count_if(rows.begin(), rows.end(),
                       [](const std::string& row) { return row.starts_with(R"("06","455",)"); });
}

TEST(InstalledProgram, OpensOnTheDemoDatabaseAndAddsTheRow) {
  const char* program = std::getenv("LORVANTA_INSTALLED_PROGRAM");
  ASSERT_NE(program, nullptr) << "LORVANTA_INSTALLED_PROGRAM names no program";
  ASSERT_TRUE(fs::is_regular_file(program)) << program;

  ProgramHome home("lorvanta-installed");
  ASSERT_TRUE(home.made());
  const fs::path database = home.prefix() / "drive_c" / "Tarvosel" / "QOR54" / "dbQOR.mdb";
  fs::create_directories(database.parent_path());
  const CommandResult made = runCommand(std::string(LORVANTA_JETCREATE) + " create " +
                                        quoted(database) +
                                        " --password CopperLeafStorm --table tblTabel --rows 36");
  ASSERT_EQ(made.status, 0) << made.out;
  // The baseline, 36 rows and none with code 455, is what lets the 37 rows and the single match
  // below be put down to this run.
  const auto before = exportedRows(database, "tblTabel");
  ASSERT_EQ(before.size(), 36u);
  ASSERT_EQ(rowsOfCode455(before), 0);
  fs::create_directories(home.root() / "config");

  XvfbSession xvfb;
  ASSERT_TRUE(xvfb.running()) << xvfb.error();
  // Declared after home and xvfb, so it is destroyed before them and never outlives the display or
  // the folders it uses.
  Child lorvanta = xvfb.start(program, home, {"XDG_CONFIG_HOME=" + (home.root() / "config").string()});
  ASSERT_TRUE(lorvanta.started());

  ASSERT_EQ(xvfb.clickOkAndCloseTheAnswer(), "");
  // An empty result and a nonzero status both differ from optional 0. As this only expects, the
  // database is still examined when it fails.
  EXPECT_EQ(lorvanta.waitFor(15s), std::optional<int>(0)) << "no \"Selesai\": the window stayed";

  const auto after = exportedRows(database, "tblTabel");
  EXPECT_EQ(after.size(), 37u);
  // The raw string needs the x delimiter because the row itself contains a parenthesis followed by
  // a quote, which would end a plain raw literal.
  EXPECT_EQ(std::count(after.begin(), after.end(), R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x"), 1);
}

}  // namespace
}  // namespace lorvanta::jet::testing

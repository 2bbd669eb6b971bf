// The real program on a real X server: starts its own Xvfb, runs lorvanta,
// finds the window by its caption, checks it with xwininfo and xprop, and
// clicks "Cancel".
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>

#include "xvfb_session.h"

using namespace std::chrono_literals;
using lorvanta::testing::Child;
using lorvanta::testing::ProgramHome;
using lorvanta::testing::XvfbSession;

namespace {

const char* const kCaption = "Insert Kode 455 - Surat Setor Pajak (SSP)";

int number(const std::string& text, const std::string& field) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(field + ":\\s*(-?\\d+)"))) return -1;
  return std::stoi(m[1]);
}

TEST(EndToEnd, WindowOpensCentredOffTheTaskBarAndCancelExitsWithZero) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop"})
    ASSERT_FALSE(lorvanta::testing::runShell(std::string("command -v ") + tool).out.empty()) << tool << " is not installed";

  ProgramHome home("lorvanta-e2e");
  ASSERT_TRUE(home.made());

  XvfbSession xvfb;
  ASSERT_TRUE(xvfb.running()) << xvfb.error();

  // Sanitizer builds: leaks of system libraries are not the program's.
  Child program = xvfb.start(LORVANTA_PROGRAM, home);
  ASSERT_TRUE(program.started());

  const std::string id = xvfb.findWindow(kCaption).window;
  ASSERT_FALSE(id.empty()) << "no window captioned \"" << kCaption << "\"";

  const std::string info = xvfb.run("xwininfo -id " + id).out;
  EXPECT_EQ(number(info, "Width"), 324) << info;
  EXPECT_EQ(number(info, "Height"), 128) << info;
  EXPECT_EQ(number(info, "Absolute upper-left X"), (1024 - 324) / 2) << info;
  EXPECT_EQ(number(info, "Absolute upper-left Y"), (768 - 128) / 2) << info;

  const std::string state = xvfb.run("xprop -id " + id + " _NET_WM_STATE WM_NORMAL_HINTS").out;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  // Fixed size: a window manager may not resize it.
  EXPECT_NE(state.find("minimum size: 324 by 128"), std::string::npos) << state;
  EXPECT_NE(state.find("maximum size: 324 by 128"), std::string::npos) << state;

  // The middle of "Cancel" (179, 90, 77 x 25).
  xvfb.run("xdotool mousemove --window " + id + " 217 102 click 1");
  EXPECT_EQ(program.waitFor(10s), std::optional<int>(0));
}

}  // namespace

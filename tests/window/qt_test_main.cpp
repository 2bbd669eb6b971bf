// GoogleTest main for the in-process Qt tests: offscreen unless a platform is
// chosen, a private runtime folder, and the program's own look.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "window/look_qt.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // also for test discovery at build time
  std::string runtimeDir;
  if (getenv("XDG_RUNTIME_DIR") == nullptr) {
    runtimeDir = (std::filesystem::temp_directory_path() / "lorvanta-xdg-XXXXXX").string();
    if (mkdtemp(runtimeDir.data()) != nullptr) setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    QApplication application(argc, argv);
    lorvanta::applyProgramLook(application);
    result = RUN_ALL_TESTS();
  }
  if (!runtimeDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(runtimeDir, ec);
  }
  return result;
}

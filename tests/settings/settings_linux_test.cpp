#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "settings/settings.h"
#include "settings/settings_file.h"

namespace lorvanta {
namespace {

class SettingsOnLinux : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("lorvanta-settings-" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "xdg" / "lorvanta");
    std::filesystem::create_directories(root_ / "home" / ".config" / "lorvanta");
    saveEnv("XDG_CONFIG_HOME", savedXdg_);
    saveEnv("HOME", savedHome_);
    setenv("HOME", (root_ / "home").c_str(), 1);
  }
  void TearDown() override {
    restoreEnv("XDG_CONFIG_HOME", savedXdg_);
    restoreEnv("HOME", savedHome_);
    std::filesystem::remove_all(root_);
  }
  static void saveEnv(const char* name, std::optional<std::string>& saved) {
    const char* value = std::getenv(name);
    if (value) saved = value;
  }
  static void restoreEnv(const char* name, const std::optional<std::string>& saved) {
    if (saved) setenv(name, saved->c_str(), 1);
    else unsetenv(name);
  }
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }

  std::filesystem::path root_;
  std::optional<std::string> savedXdg_, savedHome_;
};

TEST_F(SettingsOnLinux, UsesTheDefaultWithoutAFile) {
  setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
  EXPECT_EQ(dbPassword(), kDefaultDbPassword);
  write(root_ / "xdg" / "lorvanta" / "lorvanta.ini", "[Database]\nOther=1\n");
  EXPECT_EQ(dbPassword(), kDefaultDbPassword);
}

TEST_F(SettingsOnLinux, ReadsTheConfigHomeFileFirst) {
  write(root_ / "xdg" / "lorvanta" / "lorvanta.ini", "[Database]\nDbPassword=fromXdg\n");
  write(root_ / "home" / ".config" / "lorvanta" / "lorvanta.ini",
        "[Database]\nDbPassword=fromHome\n");
  setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
  EXPECT_EQ(dbPassword(), u"fromXdg");
  for (const char* ignored : {"", "relative/path"}) {
    setenv("XDG_CONFIG_HOME", ignored, 1);
    EXPECT_EQ(dbPassword(), u"fromHome");
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(dbPassword(), u"fromHome");
}

TEST_F(SettingsOnLinux, AFolderOrAnUnreadableFileGivesTheDefault) {
  setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
  std::filesystem::create_directories(root_ / "xdg" / "lorvanta" / "lorvanta.ini");
  EXPECT_EQ(dbPassword(), kDefaultDbPassword);
  EXPECT_EQ(dbPasswordFromIniFile(root_ / "missing" / "lorvanta.ini"), kDefaultDbPassword);
}

}  // namespace
}  // namespace lorvanta

// The program on a real X server does the job: its own Xvfb, a Wine prefix
// whose C:\Tarvosel\QOR54 holds a copy of a fixture, a click on "Ok",
// "Selesai" closed with Enter, exit status 0, and the row in the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "insert_support.h"

extern char** environ;

namespace lorvanta::jet::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& add : extraEnv) {
      const std::string key = add.substr(0, add.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(key); });
      env.push_back(add);
    }
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!waitFor(5s)) {
        kill(pid_, SIGKILL);
        waitFor(5s);
      }
    }
  }
  bool started() const { return pid_ > 0; }
  std::optional<int> waitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

int freeDisplay() {
  for (int n = 100 + getpid() % 400, tries = 0; tries < 400; ++tries, n = 100 + (n - 99) % 400) {
    const std::string id = std::to_string(n);
    if (!fs::exists("/tmp/.X11-unix/X" + id) && !fs::exists("/tmp/.X" + id + "-lock")) return n;
  }
  return -1;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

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

  const int display = freeDisplay();
  ASSERT_GT(display, 0);
  const std::string name = ":" + std::to_string(display);
  Child xvfb({"Xvfb", name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
  ASSERT_TRUE(xvfb.started());
  const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
  for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(socket)) << "Xvfb did not start on " << name;

  const std::string env = "DISPLAY=" + name + " ";
  Child program({LORVANTA_PROGRAM},
                {"DISPLAY=" + name, "QT_QPA_PLATFORM=xcb", "WINEPREFIX=" + prefix.string(),
                 "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                 "XDG_CONFIG_HOME=" + (root / "config").string()});
  ASSERT_TRUE(program.started());

  const CommandResult ids = runCommand(env + "timeout 20 xdotool search --sync --onlyvisible --name "
                                             "'^Insert Kode 455 - Surat Setor Pajak \\(SSP\\)$'");
  ASSERT_EQ(ids.status, 0) << ids.out;
  const std::string window = firstLine(ids.out);
  // The middle of "Ok" (89, 90, 77 x 25).
  runCommand(env + "xdotool mousemove --window " + window + " 127 102 click 1");

  const CommandResult box = runCommand(env + "timeout 20 xdotool search --sync --onlyvisible --name '^Lorvanta$'");
  ASSERT_EQ(box.status, 0) << "no message box: " << box.out;
  const std::string boxId = firstLine(box.out);
  runCommand(env + "xdotool windowfocus --sync " + boxId + " key --clearmodifiers Return");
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

// The real program on a real X server: starts its own Xvfb, runs lorvanta,
// finds the window by its caption, checks it with xwininfo and xprop, and
// clicks "Cancel".
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kCaption = "Insert Kode 455 - Surat Setor Pajak (SSP)";

// A child process, killed and reaped if the test leaves it running.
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
  // The exit status once the child has ended within the time, else nothing.
  std::optional<int> waitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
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

// Standard output of a shell command (its arguments are fixed texts of this test).
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

int freeDisplay() {
  for (int n = 100 + getpid() % 400, tries = 0; tries < 400; ++tries, n = 100 + (n - 99) % 400) {
    const std::string id = std::to_string(n);
    if (!fs::exists("/tmp/.X11-unix/X" + id) && !fs::exists("/tmp/.X" + id + "-lock")) return n;
  }
  return -1;
}

int number(const std::string& text, const std::string& field) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(field + ":\\s*(-?\\d+)"))) return -1;
  return std::stoi(m[1]);
}

TEST(EndToEnd, WindowOpensCentredOffTheTaskBarAndCancelExitsWithZero) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop"})
    ASSERT_FALSE(run(std::string("command -v ") + tool).empty()) << tool << " is not installed";

  std::string tmp = (fs::temp_directory_path() / "lorvanta-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmp.data()), nullptr);
  const fs::path root = tmp;
  const fs::path prefix = root / "prefix";
  fs::create_directories(prefix / "drive_c" / "Tarvosel" / "QUR5");
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  std::ofstream(prefix / "drive_c" / "Tarvosel" / "QUR5" / "dbQUR.mdb") << "probe";
  fs::create_directories(root / "runtime");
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
                 // Sanitizer builds: leaks of system libraries are not the program's.
                 "LSAN_OPTIONS=suppressions=" LORVANTA_LSAN_SUPPRESSIONS});
  ASSERT_TRUE(program.started());

  const std::string search = env + "timeout 20 xdotool search --sync --onlyvisible --name '^" +
                             std::regex_replace(kCaption, std::regex("[()]"), "\\$&") + "$'";
  const std::string ids = run(search);
  ASSERT_FALSE(ids.empty()) << "no window captioned \"" << kCaption << "\"";
  const std::string id = ids.substr(0, ids.find('\n'));

  const std::string info = run(env + "xwininfo -id " + id);
  EXPECT_EQ(number(info, "Width"), 324) << info;
  EXPECT_EQ(number(info, "Height"), 128) << info;
  EXPECT_EQ(number(info, "Absolute upper-left X"), (1024 - 324) / 2) << info;
  EXPECT_EQ(number(info, "Absolute upper-left Y"), (768 - 128) / 2) << info;

  const std::string state = run(env + "xprop -id " + id + " _NET_WM_STATE WM_NORMAL_HINTS");
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  // Fixed size: a window manager may not resize it.
  EXPECT_NE(state.find("minimum size: 324 by 128"), std::string::npos) << state;
  EXPECT_NE(state.find("maximum size: 324 by 128"), std::string::npos) << state;

  // The middle of "Cancel" (179, 90, 77 x 25).
  run(env + "xdotool mousemove --window " + id + " 217 102 click 1");
  EXPECT_EQ(program.waitFor(10s), std::optional<int>(0));

  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace

/*
 * Runs a program on a private X server and drives its windows with xdotool. A session picks a
 * display number, starts Xvfb as a child and waits for its socket; start then launches the program
 * there with a temporary home, and the window functions act on what appears. A session that fails
 * to come up keeps the reason in error_, so running() has to be checked before anything else is
 * called on it.
 */
#include "xvfb_session.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

extern char** environ;

namespace lorvanta::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Child::Child(std::vector<std::string> argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& add : extraEnv) {
    // The key keeps its "=", so "DISPLAY=:120" replaces "DISPLAY=:0" but leaves "DISPLAY_X=1"
    // alone. When extraEnv names a variable twice, the later entry wins.
    const std::string key = add.substr(0, add.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(key); });
    env.push_back(add);
  }
  // These pointers lead into the strings of argv and env, so neither vector may change before the
  // spawn. Both arrays end in a null pointer, as posix_spawnp requires.
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
}

Child::~Child() {
  if (pid_ > 0) {
    // The child gets five seconds to end by itself before it is killed; the second wait reaps it,
    // so no zombie stays behind.
    kill(pid_, SIGTERM);
    if (!waitFor(5s)) {
      kill(pid_, SIGKILL);
      waitFor(5s);
    }
  }
}

std::optional<int> Child::waitFor(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The system may reuse the number once the child is reaped. Forgetting it keeps the
      // destructor from signalling a stranger, and makes later calls return nothing at once.
      pid_ = -1;
      // Death by a signal is reported as a shell does it: signal 11 gives 139.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

ShellResult runShell(const std::string& command) {
  ShellResult r;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

ProgramHome::ProgramHome(const std::string& name) {
  std::string tmp = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
  // mkdtemp writes the random tail into tmp itself. On failure root_ stays empty, so made() is
  // false and the destructor removes nothing.
  if (mkdtemp(tmp.data()) == nullptr) return;
  root_ = tmp;
  fs::create_directories(prefix() / "drive_c" / "Tarvosel" / "QUR5");
  fs::create_directories(prefix() / "dosdevices");
  // The target is relative to dosdevices, so "c:" leads to the prefix's own drive_c.
  fs::create_directory_symlink("../drive_c", prefix() / "dosdevices" / "c:");
  std::ofstream(prefix() / "drive_c" / "Tarvosel" / "QUR5" / "dbQUR.mdb") << "probe";
  fs::create_directories(runtime());
  fs::permissions(runtime(), fs::perms::owner_all);
}

ProgramHome::~ProgramHome() {
  std::error_code ec;
  if (made()) fs::remove_all(root_, ec);
}

namespace {

// Starts from the pid so that tests running at once try different numbers.
int freeDisplay() {
  // Numbers stay within 100 to 499 and wrap: after 499 comes 100 + 400 % 400 = 100, so 400 tries
  // visit each one once.
  for (int n = 100 + getpid() % 400, tries = 0; tries < 400; ++tries, n = 100 + (n - 99) % 400) {
    const std::string id = std::to_string(n);
    if (!fs::exists("/tmp/.X11-unix/X" + id) && !fs::exists("/tmp/.X" + id + "-lock")) return n;
  }
  return -1;
}

}  // namespace

XvfbSession::XvfbSession() {
  const int number = freeDisplay();
  if (number < 0) {
    error_ = "no free display number";
    return;
  }
  display_ = ":" + std::to_string(number);
  server_.emplace(std::vector<std::string>{"Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                  std::vector<std::string>{});
  if (!server_->started()) {
    error_ = "Xvfb could not be started";
    return;
  }
  const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
  // Polls for about ten seconds at most, as the socket appears some time after the process has
  // started.
  for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(20ms);
  if (!fs::exists(socket)) error_ = "Xvfb did not start on " + display_;
}

Child XvfbSession::start(const std::string& program, const ProgramHome& home,
                         std::vector<std::string> extraEnv) const {
  // These go in front because Child applies entries in order, which lets the caller's own value
  // for the same name win.
  extraEnv.insert(extraEnv.begin(), {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
                                     "WINEPREFIX=" + home.prefix().string(),
                                     "XDG_RUNTIME_DIR=" + home.runtime().string(),
                                     "LSAN_OPTIONS=suppressions=" LORVANTA_LSAN_SUPPRESSIONS});
  return Child({program}, extraEnv);
}

ShellResult XvfbSession::run(const std::string& command) const {
  return runShell("DISPLAY=" + display_ + " " + command);
}

XvfbSession::Found XvfbSession::findWindow(const std::string& caption) const {
  // xdotool takes the name as a regular expression, so "(SSP)" must become "\(SSP\)" to match
  // literally; the anchors added below rule out longer captions.
  const std::string pattern = std::regex_replace(caption, std::regex(R"([()\[\]{}.*+?^$|\\])"), "\\$&");
  ShellResult r = run("timeout 20 xdotool search --sync --onlyvisible --name '^" + pattern + "$' 2>&1");
  Found found{r.status, r.out, {}};
  if (r.status == 0) found.window = r.out.substr(0, r.out.find('\n'));
  return found;
}

std::string XvfbSession::clickOkAndCloseTheAnswer() const {
  const Found window = findWindow("Insert Kode 455 - Surat Setor Pajak (SSP)");
  if (window.status != 0) return "no window: " + window.output;
  // The middle of "Ok" (89, 90, 77 x 25).
  run("xdotool mousemove --window " + window.window + " 127 102 click 1");
  const Found box = findWindow("Lorvanta");
  if (box.status != 0) return "no message box: " + box.output;
  run("xdotool windowfocus --sync " + box.window + " key --clearmodifiers Return");
  return {};
}

}  // namespace lorvanta::testing

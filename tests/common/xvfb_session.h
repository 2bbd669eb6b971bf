// End-to-end tests of the real program: a private Xvfb on a free display, the
// program started as a child with its own environment, windows found by caption.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lorvanta::testing {

// A child process, killed and reaped if the test leaves it running.
class Child {
 public:
  // extraEnv entries ("NAME=value") replace the same names in this process's environment.
  Child(std::vector<std::string> argv, const std::vector<std::string>& extraEnv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit status once the child has ended within the time, else nothing.
  std::optional<int> waitFor(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
};

struct ShellResult {
  int status = -1;
  std::string out;  // standard output only
};

// Runs a shell command built from fixed texts and paths of the test.
ShellResult runShell(const std::string& command);

// A temporary folder for the program under test, removed with it: a Wine
// prefix whose C:\Tarvosel\QUR5 holds the file the program probes for, and a
// private XDG runtime folder.
class ProgramHome {
 public:
  explicit ProgramHome(const std::string& name);  // the folder's name before its random tail
  ~ProgramHome();
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  bool made() const { return !root_.empty(); }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path prefix() const { return root_ / "prefix"; }
  std::filesystem::path runtime() const { return root_ / "runtime"; }

 private:
  std::filesystem::path root_;
};

// Xvfb (1024x768x24, no TCP) on a display no other server uses, stopped with the session.
class XvfbSession {
 public:
  XvfbSession();

  bool running() const { return error_.empty(); }
  // Why it is not running.
  const std::string& error() const { return error_; }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

  // The program on this display (xcb) with the home's Wine prefix and runtime
  // folder; extraEnv as for Child.
  Child start(const std::string& program, const ProgramHome& home, std::vector<std::string> extraEnv = {}) const;

  // A shell command run on this display.
  ShellResult run(const std::string& command) const;

  struct Found {
    int status = -1;     // of the xdotool search
    std::string output;  // all it printed
    std::string window;  // the first window id, empty if none
  };
  // Waits up to 20 s for a visible window whose caption is exactly this text.
  Found findWindow(const std::string& caption) const;

  // Clicks "Ok" in the program's window and closes its answer box with Enter.
  // Empty when both were found; else which was missing, with xdotool's output.
  std::string clickOkAndCloseTheAnswer() const;

 private:
  std::string display_;
  std::string error_;
  std::optional<Child> server_;
};

}  // namespace lorvanta::testing

// Drives Lorvanta.exe from outside, as a user sees it: finds its windows by
// class, caption and process, reads texts with WM_GETTEXT and clicks by
// posting BM_CLICK (sending would block on the modal boxes).
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace lorvanta::test {

using namespace std::chrono_literals;

// The program under test as a Windows path (CTest passes a host path).
std::wstring programPath();
std::wstring programFolder();

// Waits until the condition holds; false on time-out.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = 10000ms);

std::wstring textOf(HWND window);
std::wstring classOf(HWND window);
std::vector<HWND> childrenInZOrder(HWND parent);
RECT rectInParentClient(HWND child);

// A host path as Wine shows it: the host's root is drive Z:.
std::wstring windowsPathOfHostPath(std::wstring hostPath);

class RunningProgram {
 public:
  RunningProgram();  // starts it and waits for its main window
  // Another copy of the program, started in another working folder.
  // `arguments` after the quoted program path, as written.
  RunningProgram(const std::wstring& program, const std::wstring& workingFolder,
                 const std::wstring& arguments = {});
  ~RunningProgram();  // ends it if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  HWND mainWindow() const { return main_; }
  HWND control(const std::wstring& className, const std::wstring& text) const;
  // The window with the keyboard focus in the program's UI thread.
  HWND focus() const;
  // A visible top-level dialog (#32770) of the program that satisfies the test.
  HWND findDialog(const std::function<bool(HWND)>& accept) const;
  void click(HWND button) const;
  void pressKey(HWND target, UINT virtualKey) const;
  // The exit status once it has ended, or -1 on time-out.
  long waitForExit(std::chrono::milliseconds timeout = 10000ms);
  bool running() const;

 private:
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

}  // namespace lorvanta::test

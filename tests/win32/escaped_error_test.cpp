// An error that escapes a handler of Lorvanta.exe: shown in its own box over
// the window until the user closes it, then the program ends. The program
// runs in this process; a second thread acts as the user.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "app/program_win32.h"
#include "app_driver.h"
#include "folder_picker/shell_operations.h"

namespace lorvanta::test {
namespace {

// A shell that throws is installed before runProgram starts, and the user thread finds the windows
// by the id of the thread that runs the program, clicks "...", notes what the error box shows and
// closes it. Closing the box lets runProgram return, so the two threads end one after the other.
// The findings travel in one WhatTheUserSaw, which the test reads after the join and so without a
// lock.
constexpr char kFailure[] = "The folder dialog failed on purpose.";

// "..." reaches a shell that fails, so the error escapes the browse handler.
class FailingShell final : public ShellOperations {
 public:
  ShellHandle SHBrowseForFolderA(BrowseInfoA*) override { throw std::runtime_error(kFailure); }
  std::int32_t SHGetPathFromIDListA(ShellHandle, char*) override { return 0; }
  std::intptr_t SendMessageA(ShellHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {
    return 0;
  }
  char* lstrcatA(char* first, const char*) override { return first; }
  void CoTaskMemFree(ShellHandle) override {}
  ShellHandle windowHandle(const OwnerWindow& window) override { return window.nativeHandle(); }
  // Both conversions keep the length and drop the characters: a text of three units becomes "xxx".
  std::string toAnsi(const std::u16string& text) override { return std::string(text.size(), 'x'); }
  std::u16string fromAnsi(const std::string& text) override {
    return std::u16string(text.size(), u'x');
  }
};

struct Search {
  const std::wstring* className;
  HWND found;
};

// Returning FALSE stops the enumeration at the first match. A window that exists but is not yet
// shown counts as absent, so the caller's wait goes on until it can be seen.
BOOL CALLBACK visit(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  if (IsWindowVisible(window) && classOf(window) == *search->className) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND topLevelOfThread(DWORD thread, const std::wstring& className) {
  Search search{&className, nullptr};
  EnumThreadWindows(thread, visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// An empty text matches any text, so the first child of that class in Z order is taken.
HWND childOf(HWND parent, const std::wstring& className, const std::wstring& text) {
  for (HWND child : childrenInZOrder(parent))
    if (classOf(child) == className && (text.empty() || textOf(child) == text)) return child;
  return nullptr;
}

struct WhatTheUserSaw {
  HWND main = nullptr;
  HWND box = nullptr;
  std::wstring caption, message;
  bool ownedByTheWindow = false;
  bool windowShownMeanwhile = false;
  bool boxStayed = false;
};

void actAsTheUser(DWORD programThread, WhatTheUserSaw& saw) {
  waitUntil([&] { return (saw.main = topLevelOfThread(programThread, L"LorvantaWindow")) != nullptr; });
  if (saw.main) {
    PostMessageW(childOf(saw.main, L"Button", L"..."), BM_CLICK, 0, 0);
    waitUntil([&] { return (saw.box = topLevelOfThread(programThread, L"#32770")) != nullptr; });
  }
  if (!saw.box) {
    // Nothing to close by hand: make the program end so that the test does.
    PostThreadMessageW(programThread, WM_QUIT, 0, 0);
    if (saw.main) PostMessageW(saw.main, WM_CLOSE, 0, 0);
    return;
  }
  saw.caption = textOf(saw.box);
  // sizeof counts the closing null, hence the - 1. Without it the wide text would be one character
  // longer than the label's and never match.
  if (HWND label = childOf(saw.box, L"Static", std::wstring(kFailure, kFailure + sizeof kFailure - 1)))
    saw.message = textOf(label);
  saw.ownedByTheWindow = GetWindow(saw.box, GW_OWNER) == saw.main;
  saw.windowShownMeanwhile = IsWindowVisible(saw.main) != FALSE;
  Sleep(1000);
  saw.boxStayed = IsWindow(saw.box) && IsWindowVisible(saw.box);
  PostMessageW(childOf(saw.box, L"Button", L""), BM_CLICK, 0, 0);
}

TEST(EscapedErrorTest, IsShownOverTheWindowUntilClosedAndThenEndsTheProgram) {
  FailingShell shell;
  setShellOperations(&shell);
  WhatTheUserSaw saw;
  // The thread id is taken here, on the thread that will run the program. std::ref is needed
  // because std::thread copies its arguments, and the findings would land in the copy.
  std::thread user(actAsTheUser, GetCurrentThreadId(), std::ref(saw));
  const int status = runProgram(GetModuleHandleW(nullptr));
  user.join();
  setShellOperations(nullptr);

  // The assertions wait until the thread is joined and the shell taken out: an early return with a
  // joinable thread would terminate the process.
  ASSERT_NE(saw.main, nullptr) << "the window did not open";
  ASSERT_NE(saw.box, nullptr) << "no report of the error";
  EXPECT_EQ(saw.caption, L"Lorvanta");
  EXPECT_EQ(saw.message, std::wstring(kFailure, kFailure + sizeof kFailure - 1));
  EXPECT_TRUE(saw.ownedByTheWindow);
  EXPECT_TRUE(saw.windowShownMeanwhile);
  EXPECT_TRUE(saw.boxStayed) << "the report closed by itself";
  EXPECT_EQ(status, kEscapedErrorStatus);
  EXPECT_FALSE(IsWindow(saw.main)) << "the program ended with its window still there";
}

}  // namespace
}  // namespace lorvanta::test

/*
 * Starts the program as a separate process and drives it through its window handles. The
 * constructor launches it, finds its visible main window by process and class, then gives it a
 * short time to set the focus; the other methods work from the process and window handles kept
 * from then. Clicks and keys are only posted, so they return before the program has acted on them,
 * and a caller has to wait for the effect with waitUntil or waitForExit. The destructor ends a
 * program that still runs and closes its handles.
 */
#include "app_driver.h"

#include <stdexcept>
#include <thread>

namespace lorvanta::test {

// "/home/a/b.exe" becomes "Z:\home\a\b.exe", while "C:/a" becomes "C:\a" without a prefix. An
// empty path stays empty.
std::wstring windowsPathOfHostPath(std::wstring path) {
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
  return path;
}

std::wstring programPath() {
  const std::string host = LORVANTA_PROGRAM;
  return windowsPathOfHostPath(std::wstring(host.begin(), host.end()));
}

// Cuts at the last backslash, which works because programPath has already turned the slashes
// round.
std::wstring programFolder() {
  const std::wstring path = programPath();
  return path.substr(0, path.find_last_of(L'\\'));
}

// The condition is tested before the clock, so it is tried at least once and a late success still
// counts. It runs about every 50 ms and should be cheap and repeatable.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Asks the window by message, since GetWindowText does not read a control's text in another
// process. The time-outs keep a hung program from blocking the test. The buffer has one place more
// for the terminating null, and the copied count, which leaves it out, trims the string.
std::wstring textOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return L"<no answer>";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

std::wstring classOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> childrenInZOrder(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

// The rectangle is passed as two points, converted from screen coordinates (the null window) to
// the parent's client area.
RECT rectInParentClient(HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

namespace {

// Carries the arguments and the result through EnumWindows, which runs synchronously, so the
// borrowed pointer stays valid.
struct Search {
  DWORD processId;
  const std::function<bool(HWND)>* accept;
  HWND found;
};

// The process and visibility are checked first, so accept sees only candidates. Returning FALSE
// stops the enumeration at the first match.
BOOL CALLBACK visitTopLevel(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->processId && IsWindowVisible(window) && (*search->accept)(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND findTopLevel(DWORD processId, const std::function<bool(HWND)>& accept) {
  Search search{processId, &accept, nullptr};
  EnumWindows(visitTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

RunningProgram::RunningProgram() : RunningProgram(programPath(), programFolder()) {}

RunningProgram::RunningProgram(const std::wstring& program, const std::wstring& workingFolder,
                               const std::wstring& arguments) {
  // The quotes keep a path with blanks together, as the program is named only by the command line.
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  const std::wstring& folder = workingFolder;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Wine's process start now and then fails once on a loaded machine; the
  // program itself has not run by then.
  DWORD error = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // CreateProcessW may write into the command line, hence the modifiable buffer.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.c_str(), &startup, &process_)) {
      // Clears the code of an earlier failed attempt, which would otherwise be thrown below
      // despite the success.
      error = 0;
      break;
    }
    error = GetLastError();
    Sleep(500);
  }
  if (error != 0)
    throw std::runtime_error("Lorvanta.exe could not be started (error " + std::to_string(error) + ")");
  WaitForInputIdle(process_.hProcess, 10000);
  const std::function<bool(HWND)> isMain = [](HWND w) { return classOf(w) == L"LorvantaWindow"; };
  // The condition also stores the window, so main_ is still null after a time-out.
  waitUntil([&] { return (main_ = findTopLevel(process_.dwProcessId, isMain)) != nullptr; });
  if (!main_) throw std::runtime_error("Lorvanta.exe showed no window");
  // The initial focus is set once the window is shown.
  waitUntil([&] { return focus() != nullptr; }, 3000ms);
}

RunningProgram::~RunningProgram() {
  if (running()) {
    TerminateProcess(process_.hProcess, 99);
    // TerminateProcess only starts the ending; this waits until it is done.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

// Searches direct children only and returns the topmost match, or null. The text is requested only
// where the class already fits.
HWND RunningProgram::control(const std::wstring& className, const std::wstring& text) const {
  for (HWND child : childrenInZOrder(main_))
    if (classOf(child) == className && textOf(child) == text) return child;
  return nullptr;
}

// GetFocus would see only the test's own thread, so the state of the program's UI thread is
// queried instead.
HWND RunningProgram::focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

HWND RunningProgram::findDialog(const std::function<bool(HWND)>& accept) const {
  return findTopLevel(process_.dwProcessId,
                      [&](HWND w) { return classOf(w) == L"#32770" && accept(w); });
}

void RunningProgram::click(HWND button) const { PostMessageW(button, BM_CLICK, 0, 0); }

void RunningProgram::pressKey(HWND target, UINT virtualKey) const {
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  // Bit 0 is a repeat count of one, the scan code starts at bit 16, and a release also sets bits
  // 30 and 31. Enter, with scan code 0x1C, gives 0x001C0001 and 0xC01C0001.
  PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
  PostMessageW(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
}

long RunningProgram::waitForExit(std::chrono::milliseconds timeout) {
  if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
    return -1;
  DWORD status = 0;
  GetExitCodeProcess(process_.hProcess, &status);
  return static_cast<long>(status);
}

bool RunningProgram::running() const {
  // A wait of zero polls: the process handle is signalled once the process has ended.
  return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

}  // namespace lorvanta::test

/*
 * Runs a program with both output streams joined in one pipe and collects its exit status, its
 * bytes and whether a window was seen. While the process runs, its windows are checked about every
 * 50 ms; the pipe is read only after the process has ended. On a time-out the process is
 * terminated, and the output it wrote until then is still returned.
 */
#include "console_run.h"

#include <stdexcept>

namespace lorvanta::test {

namespace {

struct WindowSearch {
  DWORD processId;
  bool found = false;
};

// Matches only visible windows, so hidden helper windows do not count.
BOOL CALLBACK findVisibleWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) search->found = true;
  return TRUE;
}

bool hasVisibleWindow(DWORD processId) {
  WindowSearch search{processId};
  EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

ConsoleRun runWithPipedOutput(const std::wstring& program, const std::wstring& arguments,
                              std::chrono::milliseconds timeout) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // Large enough for every answer, so the program never waits for our reading.
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) throw std::runtime_error("no pipe");
  // Both ends were created inheritable, but the child needs only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    throw std::runtime_error("Lorvanta.exe could not be started");
  }
  // The child has its own copy by now. With this one left open, the reading loop below would never
  // see the end of the pipe and would block.
  CloseHandle(writeEnd);

  ConsoleRun run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timedOut = false;
  while (!timedOut && WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    if (hasVisibleWindow(process.dwProcessId)) run.showedAWindow = true;
    timedOut = std::chrono::steady_clock::now() > deadline;
  }
  if (timedOut) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  } else {
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    run.exitStatus = static_cast<long>(status);
  }

  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  CloseHandle(readEnd);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

}  // namespace lorvanta::test

// Runs Lorvanta.exe as a script would: standard output and error a pipe,
// waiting for its end, watching that it shows no window meanwhile.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace lorvanta::test {

struct ConsoleRun {
  long exitStatus = -1;      // -1: still running at the time-out, then ended
  std::string output;        // the bytes written to standard output and error
  bool showedAWindow = false;
};

// `arguments` is the command line after the quoted program path, as written.
ConsoleRun runWithPipedOutput(const std::wstring& program, const std::wstring& arguments,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

}  // namespace lorvanta::test

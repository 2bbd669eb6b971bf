// What the program is asked to do by its arguments. No options: the window,
// as always; an argument that is no option (a file dropped on the program)
// is ignored. Otherwise an unattended run for administrators (register, or
// only check, on one folder), the help or the version, or a refusal. The
// password is never an argument: it comes from the settings file alone.
#pragma once

#include <string>
#include <vector>

namespace lorvanta {

enum class Action { Window, Register, Check, Help, Version, Refuse };

struct CommandLine {
  Action action = Action::Window;
  std::u16string folder;   // Register and Check: the application's folder
  std::u16string logFile;  // Register and Check: also append the answer here (empty: no log)
  bool quiet = false;      // Lorvanta.exe: no window or box, whatever happens
  std::u16string problem;  // Refuse: what was wrong, as one sentence
};

// lorvanta's GNU-style options, the arguments after the program name (UTF-8):
// --folder PATH (or --folder=PATH) with --no-window or --check, and
// --log FILE; --help; --version.
CommandLine parseGnuCommandLine(const std::vector<std::string>& arguments);

// Lorvanta.exe's options, the arguments after the program name: /folder PATH
// (or /folder:PATH) with /quiet or /check, and /log FILE; /? or /help. Names in
// any letter case, '-' in place of '/' too.
CommandLine parseWindowsCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace lorvanta

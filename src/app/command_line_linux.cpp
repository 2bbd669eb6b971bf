// lorvanta's options: the unattended run on a folder, --help and --version,
// all without Qt, so that no display is needed.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/program_linux.h"
#include "app/run_log_linux.h"
#include "common/utf16.h"
#include "database_access/whole_file_check_linux.h"
#include "settings/settings.h"
#include "unattended/command_line.h"
#include "unattended/terminal_progress_linux.h"
#include "unattended/unattended_run.h"

namespace lorvanta {

namespace {

// Shared by --help, on standard output, and by a refusal, on standard error, where more text
// follows it directly, so it has to end with a newline.
constexpr const char* kUsage =
    "Usage: lorvanta [--folder PATH (--no-window | --check) [--log FILE]]\n";

// The exit statuses listed here are plain text: a change to the kExit constants or to the status
// an Answer carries has to be made here too.
constexpr const char* kHelp =
    "Add attachment-document code 455 (SSP) to the export-declaration database\n"
    "dbQOR.mdb. Without options, open the window.\n"
    "\n"
    "      --folder=PATH  the application's folder: a Windows path such as\n"
    "                       C:\\Tarvosel\\QOR54 (looked up in the Wine prefix) or a\n"
    "                       host path\n"
    "      --no-window    add the code in PATH without a window and print the\n"
    "                       answer: \"Selesai\", or \"Insert gagal.\" and the reason\n"
    "      --check        only say whether the code is in PATH; change nothing\n"
    "      --log=FILE     also append the answer to FILE, as one line with the\n"
    "                       time, computer, user, version and folder\n"
    "      --help         display this help and exit\n"
    "      --version      output version information and exit\n"
    "\n"
    "The database password comes from the settings file\n"
    "($XDG_CONFIG_HOME/lorvanta/lorvanta.ini), never from the command line.\n"
    "\n"
    "Exit status:\n"
    " 0  \"Selesai\"; with --check: the code is there\n"
    " 1  \"Insert gagal.\"; with --check: the check failed\n"
    " 2  the options were wrong\n"
    " 3  with --check: the code is not there\n";

// LORVANTA_VERSION_TEXT is joined to its neighbours by literal concatenation, so it must be
// defined as a string literal.
constexpr const char* kVersion =
    "lorvanta (Lorvanta) " LORVANTA_VERSION_TEXT "\n"
    "Copyright (c) The Lorvanta developers.\n"
    "License: MIT <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Prints the lines as UTF-8 and hands the answer's exit status back unchanged, for the caller to
// return.
int print(const Answer& answer) {
  for (const std::u16string& line : answer.lines) std::printf("%s\n", toUtf8(line).c_str());
  return answer.exitStatus;
}

// Opens the log first, then works on the database, prints the answer, and appends to the log last.
// A log with a problem thus ends the run with kExitFailed before the database is touched. An empty
// logFile means that no log is kept.
int runUnattended(const CommandLine& line) {
  const RunContext context = runContextNow(line.folder, fromUtf8(LORVANTA_VERSION_TEXT));
  std::optional<RunLog> log;
  if (!line.logFile.empty()) {
    log.emplace(toUtf8(line.logFile));
    if (!log->problem().empty()) {
      std::fprintf(stderr, "lorvanta: %s\n", log->problem().c_str());
      return kExitFailed;
    }
  }
  const auto database = makePlatformDatabaseAccess(terminalProgress());
  const Answer answer = line.action == Action::Check ? checkWithoutWindow(*database, line.folder, dbPassword())
                                                     : registerWithoutWindow(*database, line.folder, dbPassword());
  // Printed before the append, so the answer is out even when the log cannot be written.
  const int status = print(answer);
  if (log) {
    // The status still says what happened to the database.
    const std::string problem = log->append(logLine(context, answer));
    // A failed append is reported but does not alter the result: a registration that ended with 0
    // still returns 0.
    if (!problem.empty()) std::fprintf(stderr, "lorvanta: %s\n", problem.c_str());
  }
  return status;
}

}  // namespace

// Turns the parsed action into an exit status. An exception from the unattended run becomes a
// message on standard error and kExitFailed.
int runCommandLine(int argc, char** argv) {
  const CommandLine line = parseGnuCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  try {
    switch (line.action) {
      case Action::Help:
        std::printf("%s%s", kUsage, kHelp);
        return 0;
      case Action::Version:
        std::printf("%s", kVersion);
        return 0;
      case Action::Register:
      case Action::Check:
        return runUnattended(line);
      // No window is opened here: Window leaves the switch together with Refuse and ends as a
      // usage error, so a caller that wants the window has to handle that case itself.
      case Action::Window:
      case Action::Refuse:
        break;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lorvanta: %s\n", error.what());
    return kExitFailed;
  }
  std::fprintf(stderr, "lorvanta: %s\n%sTry 'lorvanta --help' for more information.\n",
               toUtf8(line.problem).c_str(), kUsage);
  return kExitUsage;
}

}  // namespace lorvanta

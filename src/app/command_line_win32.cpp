// Lorvanta.exe's options: the unattended run for administrators' scripts.
// The answer goes to standard output when it is a file or a pipe, else to the
// console of the program that started us when there is one, and with /log
// also, as one line with the time, the PC, the user, the version and the
// folder, to the end of a log file. Nothing here opens a window or a box, but
// for the help and a refusal when no console can show them and /quiet was
// not given.
#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/com_apartment_win32.h"
#include "app/program_win32.h"
#include "app/run_context_win32.h"
#include "common/registration_row.h"
#include "common/utf16.h"
#include "database_access/database_access.h"
#include "settings/settings.h"
#include "unattended/command_line.h"
#include "unattended/log_line.h"
#include "unattended/unattended_run.h"
#include "window/design.h"

namespace lorvanta {

namespace {

constexpr std::u16string_view kUsage =
    u"Usage: Lorvanta.exe [/folder PATH (/quiet | /check) [/log FILE]] | /?\r\n";

constexpr std::u16string_view kHelp =
    u"Lorvanta.exe\r\n"
    u"    opens the window.\r\n"
    u"Lorvanta.exe /folder PATH /quiet [/log FILE]\r\n"
    u"    adds code 455 to dbQOR.mdb in PATH without a window and prints the\r\n"
    u"    answer: \"Selesai\" (exit status 0), or \"Insert gagal.\" and the reason (1).\r\n"
    u"Lorvanta.exe /folder PATH /check [/log FILE]\r\n"
    u"    only says whether code 455 is there and changes nothing\r\n"
    u"    (0: it is, 3: it is not, 1: the check failed).\r\n"
    u"/log FILE also appends one line per run to FILE: the time, computer, user,\r\n"
    u"version and folder, then the answer. Wrong options: exit status 2.\r\n"
    u"The password comes from Lorvanta.ini beside Lorvanta.exe, never from here.\r\n"
    u"\r\n"
    u"start /wait Lorvanta.exe /folder \"C:\\Tarvosel\\QOR54\" /quiet /log C:\\lorvanta.log\r\n";

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string lastErrorText() {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message = length ? std::u16string(text, text + length) : u"error " + fromUtf8(std::to_string(code));
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' '))
    message.pop_back();
  return message;
}

bool writeAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// Standard output as the starting program arranged it: a redirected file or
// pipe (UTF-8), else its console (as text), else nowhere.
class StandardOutput {
 public:
  StandardOutput() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE) {
      if (GetConsoleMode(out, &mode)) {
        handle_ = out;
        console_ = true;
        return;
      }
      const DWORD type = GetFileType(out);
      if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
        handle_ = out;
        return;
      }
    }
    // A program of the window subsystem gets no console of its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                       nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    handle_ = console;
    console_ = true;
    owned_ = true;
  }
  ~StandardOutput() {
    if (owned_) CloseHandle(handle_);
  }
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  bool reachesSomeone() const { return handle_ != nullptr; }

  void write(const std::u16string& text) {
    if (handle_ == nullptr) return;
    if (console_) {
      const std::wstring w = wide(text);
      DWORD written = 0;
      WriteConsoleW(handle_, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
    } else {
      writeAll(handle_, toUtf8(text));
    }
  }

 private:
  HANDLE handle_ = nullptr;
  bool console_ = false;
  bool owned_ = false;
};

// The log of /log FILE, opened for appending before anything is done, so that
// a log that cannot be written stops the run. A new file starts with the
// UTF-8 byte-order mark, so that Notepad reads its non-ASCII letters right.
class LogFile {
 public:
  explicit LogFile(const std::u16string& path) : path_(path) {
    handle_ = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      problem_ = u"The log file '" + path + u"' cannot be opened: " + lastErrorText();
      return;
    }
    LARGE_INTEGER size{};
    empty_ = GetFileSizeEx(handle_, &size) && size.QuadPart == 0;
  }
  ~LogFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Empty when the file is open.
  const std::u16string& problem() const { return problem_; }

  // The whole text in one write: runs on many PCs may share one log.
  std::u16string append(const std::u16string& text) {
    const std::string bytes = (empty_ ? "\xEF\xBB\xBF" : "") + toUtf8(text);
    if (!writeAll(handle_, bytes)) return u"The log file '" + path_ + u"' cannot be written: " + lastErrorText();
    empty_ = false;
    return {};
  }

 private:
  std::u16string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool empty_ = false;
  std::u16string problem_;
};

std::u16string asText(const Answer& answer) {
  std::u16string text;
  for (const std::u16string& line : answer.lines) text += line + u"\r\n";
  return text;
}

// The help or a refusal: printed, or shown in a box when nobody would see it.
void tell(StandardOutput& out, const CommandLine& line, const std::u16string& text) {
  if (out.reachesSomeone()) {
    out.write(text);
  } else if (!line.quiet) {
    const std::wstring body = wide(text), caption = wide(kApplicationTitle);
    MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK);
  }
}

Answer runWithoutWindow(const CommandLine& line) {
  try {
    ComApartment com;
    const std::unique_ptr<DatabaseAccess> database = makePlatformDatabaseAccess();
    if (line.action == Action::Check) return checkWithoutWindow(*database, line.folder, dbPassword());
    return registerWithoutWindow(*database, line.folder, dbPassword());
  } catch (...) {
    const std::u16string failed(line.action == Action::Check ? kCheckFailed : registration_row::kInsertFailed);
    return Answer{{failed, describeStoppingError(std::current_exception())}, kExitFailed};
  }
}

int runUnattended(StandardOutput& out, const CommandLine& line) {
  // No "insert a disk" box for a folder on an empty drive: the open fails instead.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::optional<LogFile> log;
  const RunContext context = runContextNow(line.folder);
  if (!line.logFile.empty()) {
    log.emplace(line.logFile);
    if (!log->problem().empty()) {
      out.write(log->problem() + u"\r\n");
      return kExitFailed;
    }
  }
  const Answer answer = runWithoutWindow(line);
  const std::u16string text = asText(answer);
  out.write(text);
  if (log) {
    // The status still says what happened to the database.
    const std::u16string problem = log->append(logLine(context, answer) + u"\r\n");
    if (!problem.empty()) out.write(problem + u"\r\n");
  }
  return answer.exitStatus;
}

}  // namespace

std::vector<std::u16string> commandLineArguments() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return {};
  std::vector<std::u16string> arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring word(words[i]);
    arguments.emplace_back(word.begin(), word.end());
  }
  LocalFree(words);
  return arguments;
}

int runCommandLine(const std::vector<std::u16string>& arguments) {
  const CommandLine line = parseWindowsCommandLine(arguments);
  StandardOutput out;
  switch (line.action) {
    case Action::Register:
    case Action::Check:
      return runUnattended(out, line);
    case Action::Help:
      tell(out, line, std::u16string(kUsage) + std::u16string(kHelp));
      return kExitDone;
    case Action::Window:
    case Action::Version:
    case Action::Refuse:
      break;
  }
  tell(out, line, line.problem + u"\r\n" + std::u16string(kUsage));
  return kExitUsage;
}

}  // namespace lorvanta

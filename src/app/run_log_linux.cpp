#include "app/run_log_linux.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/utf16.h"

namespace lorvanta {

namespace {

std::string userName() {
  char buffer[1024];
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  for (const char* variable : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return std::to_string(geteuid());
}

std::string hostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

RunLog::RunLog(const std::string& path) : path_(path) {
  descriptor_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor_ < 0)
    problem_ = "the log file '" + path + "' cannot be opened: " + std::strerror(errno);
}

RunLog::~RunLog() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::string RunLog::append(const std::u16string& line) {
  const std::string bytes = toUtf8(line) + "\n";
  const ssize_t written = write(descriptor_, bytes.data(), bytes.size());
  if (written < 0) return "the log file '" + path_ + "' cannot be written: " + std::strerror(errno);
  if (static_cast<size_t>(written) != bytes.size()) return "the log file '" + path_ + "' is full";
  return {};
}

RunContext runContextNow(const std::u16string& folder, const std::u16string& version) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const LocalTime time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
  return RunContext{time, fromUtf8(hostName()), fromUtf8(userName()), version, folder};
}

}  // namespace lorvanta

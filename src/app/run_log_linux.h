// lorvanta's --log FILE: the file a run appends its line to, and what the
// line says of the run (unattended/log_line.h).
#pragma once

#include <string>

#include "unattended/log_line.h"

namespace lorvanta {

// Opened for appending before anything is done, so that a log that cannot
// be written stops the run. Created with the umask's permissions.
class RunLog {
 public:
  explicit RunLog(const std::string& path);
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Empty when the file is open.
  const std::string& problem() const { return problem_; }

  // The line and its line end in one write: runs on many PCs may share one
  // log on a network share. Empty, or what went wrong.
  std::string append(const std::u16string& line);

 private:
  std::string path_;
  int descriptor_ = -1;
  std::string problem_;
};

// Now, this computer's host name and the user the program runs as.
RunContext runContextNow(const std::u16string& folder, const std::u16string& version);

}  // namespace lorvanta

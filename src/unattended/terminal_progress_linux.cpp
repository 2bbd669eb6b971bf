#include "unattended/terminal_progress_linux.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace lorvanta {

namespace {

using Clock = std::chrono::steady_clock;

class TerminalProgress {
 public:
  void operator()(const WholeFileCheck& state) {
    const Clock::time_point now = Clock::now();
    if (!started_) {
      started_ = true;
      next_ = now + std::chrono::seconds(1);
    }
    if (state.finished) {
      if (shown_) std::fputs("\r\033[K", stderr);
      shown_ = false;
      started_ = false;
      return;
    }
    if (now < next_) return;
    next_ = now + std::chrono::seconds(1);
    shown_ = true;
    std::fprintf(stderr, "\r\033[Klorvanta: checking the whole file: %llu of %llu pages",
                 static_cast<unsigned long long>(state.pagesChecked),
                 static_cast<unsigned long long>(state.pages));
    std::fflush(stderr);
  }

 private:
  bool started_ = false;
  bool shown_ = false;
  Clock::time_point next_;
};

}  // namespace

WholeFileCheckObserver terminalProgress() {
  if (!isatty(STDERR_FILENO)) return {};
  return TerminalProgress();
}

}  // namespace lorvanta

// How far a check of the whole file has come: a sign of life for whoever
// waits on it (a busy cursor, a line on a terminal).
#pragma once

#include <cstdint>
#include <functional>

namespace lorvanta::jet {

struct CheckState {
  std::uint64_t pagesChecked = 0;  // data and index pages, each once in a sound file
  std::uint64_t pages = 0;         // the file's
  bool finished = false;           // the check is over: the last call
};
using CheckObserver = std::function<void(const CheckState&)>;

class CheckProgress {
 public:
  CheckProgress() = default;
  CheckProgress(CheckObserver observer, std::uint64_t pages) : observer_(std::move(observer)) {
    state_.pages = pages;
  }

  void begin() { tell(); }
  void pageChecked() {
    ++state_.pagesChecked;
    tell();
  }
  void finish() {
    state_.finished = true;
    tell();
  }

 private:
  void tell() const {
    if (observer_) observer_(state_);
  }

  CheckObserver observer_;
  CheckState state_;
};

}  // namespace lorvanta::jet

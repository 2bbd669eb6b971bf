// Fontconfig's set-up (its configuration files and font caches, a few
// milliseconds) on a thread of its own, begun before the QApplication so that it
// runs while Qt connects to the display. The window's first text then finds it
// done; Qt's own FcInit() loads the same configuration when it is not.
#pragma once

#include <thread>

namespace lorvanta {

class FontconfigSetUpThread {
 public:
  // Starts the thread; without one, Qt sets fontconfig up itself when it needs it.
  FontconfigSetUpThread();
  ~FontconfigSetUpThread();
  FontconfigSetUpThread(const FontconfigSetUpThread&) = delete;
  FontconfigSetUpThread& operator=(const FontconfigSetUpThread&) = delete;

  // Waits for it: call once the QApplication exists, before anything can end it,
  // since Qt's font database destroys fontconfig's configuration when it goes.
  void wait();

 private:
  std::thread thread_;
};

}  // namespace lorvanta

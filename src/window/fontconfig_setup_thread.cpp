#include "window/fontconfig_setup_thread.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace lorvanta {

FontconfigSetUpThread::FontconfigSetUpThread() {
  try {
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
  }
}

FontconfigSetUpThread::~FontconfigSetUpThread() { wait(); }

void FontconfigSetUpThread::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace lorvanta

#include "window/fontconfig_setup_thread.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace lorvanta {

namespace {

// Linux starts a new thread on its creator's CPU, where it would take turns with
// the main thread for the whole set-up instead of running beside it: it is kept
// off that CPU while there is another.
void keepOffThisCpu(std::thread& thread) {
  cpu_set_t others;
  if (sched_getaffinity(0, sizeof others, &others) != 0) return;
  const int here = sched_getcpu();
  if (here < 0 || !CPU_ISSET(here, &others)) return;
  CPU_CLR(here, &others);
  if (CPU_COUNT(&others) > 0)
    pthread_setaffinity_np(thread.native_handle(), sizeof others, &others);
}

}  // namespace

FontconfigSetUpThread::FontconfigSetUpThread() {
  try {
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    return;
  }
  keepOffThisCpu(thread_);
}

FontconfigSetUpThread::~FontconfigSetUpThread() { wait(); }

void FontconfigSetUpThread::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace lorvanta

/*
 * Defines fsync and fdatasync over the raw system calls and adds each call's count and time to one
 * running total, which syncTotals() hands out as a copy.
 */
#include "sync_count.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "measure.h"

namespace {

lorvanta::bench::SyncTotals totals;

int timedSync(long call, int fd) {
  const double cpuStart = lorvanta::bench::threadCpuMilliseconds();
  const lorvanta::bench::Clock::time_point start = lorvanta::bench::Clock::now();
  // Calling fsync by name here would come straight back to this function.
  const int result = static_cast<int>(syscall(call, fd));
  totals.milliseconds += lorvanta::bench::millisecondsSince(start);
  totals.cpuMilliseconds += lorvanta::bench::threadCpuMilliseconds() - cpuStart;
  ++totals.calls;
  return result;
}

}  // namespace

extern "C" int fsync(int fd) { return timedSync(SYS_fsync, fd); }
extern "C" int fdatasync(int fd) { return timedSync(SYS_fdatasync, fd); }

namespace lorvanta::bench {

SyncTotals syncTotals() { return totals; }

}  // namespace lorvanta::bench

// The syncs this process made: fsync and fdatasync are defined in the bench's
// executables, so the engine's calls to them come here, are counted and timed,
// and go on to the kernel.
#pragma once

namespace lorvanta::bench {

struct SyncTotals {
  long calls = 0;
  double milliseconds = 0;     // wall-clock time inside the calls
  double cpuMilliseconds = 0;  // this thread's CPU time inside them: the kernel's work
};

SyncTotals syncTotals();

}  // namespace lorvanta::bench

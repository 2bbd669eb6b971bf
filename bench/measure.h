// What the benchmarks measure with: a monotonic clock, medians, this
// process's file traffic and peak memory, and child processes timed from exec.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace lorvanta::bench {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start);
double median(std::vector<double> values);
double minimum(const std::vector<double>& values);
double maximum(const std::vector<double>& values);

// Bytes and calls through read/write-like system calls so far (/proc/self/io).
struct FileTraffic {
  std::uint64_t bytesRead = 0, bytesWritten = 0, readCalls = 0, writeCalls = 0;
};
FileTraffic fileTraffic();

// Pages of 4096 bytes that `bytes` cover, counting a part page as one.
std::uint64_t pagesOf(std::uint64_t bytes);

// CPU time (user and system) this thread has used so far, in milliseconds.
double threadCpuMilliseconds();

// This process's peak resident memory since its exec, in KiB.
long peakResidentKib();

struct ChildRun {
  double milliseconds = 0;   // from just before exec to exit, or to the marker
  long peakResidentKib = 0;  // wait4's: at least what the spawning process had at the fork
  int exitStatus = -1;       // 128 + signal when killed by one
  std::string output;        // what it wrote to the pipe
};

// Runs argv (found on PATH) with `environment` added and its stdout on a pipe.
// With stopAtMarker the time stops at the first byte the child writes; the
// child is still waited for, and its output read to the end.
ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  bool stopAtMarker = false);

}  // namespace lorvanta::bench

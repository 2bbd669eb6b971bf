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
  std::uint64_t readingBytes = 0;  // what this reading of /proc/self/io read itself
};
FileTraffic fileTraffic();

// The traffic between two readings, less the first reading's own.
FileTraffic trafficBetween(const FileTraffic& before, const FileTraffic& after);

// Pages of 4096 bytes that `bytes` cover, counting a part page as one.
std::uint64_t pagesOf(std::uint64_t bytes);

// CPU time (user and system) this thread has used so far, in milliseconds.
double threadCpuMilliseconds();

// This process's peak resident memory since its exec, in KiB.
long peakResidentKib();

struct ChildRun {
  double milliseconds = 0;   // from just before the first exec to the last exit
  long peakResidentKib = 0;  // wait4's, the largest of the stages
  int exitStatus = -1;       // the last stage's; 128 + signal when killed by one
  std::string output;        // what the last stage wrote on its stdout
};

// Starts argv (found on PATH) with `environment` added (NAME=VALUE, replacing
// the same names), its stdin and stdout on the given descriptors, or on
// /dev/null for -1. Returns its pid, or -1 when it could not be started.
int spawnChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int stdinFd = -1, int stdoutFd = -1);

// Runs the stages as a shell pipeline would, with no shell: each one's stdout
// into the next one's stdin, `input` into the first one's, the last one's
// stdout read here; waits for them all.
ChildRun runPipeline(const std::vector<std::vector<std::string>>& stages,
                     const std::vector<std::string>& environment, const std::string& input = {});

}  // namespace lorvanta::bench

// `lorvanta-bench command`: a whole process timed from exec to exit, as a user
// would run it (here: mdbtools' query of the one row). Median time, peak
// memory, and the lines of its output (of the last run).
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "bench_commands.h"
#include "measure.h"

namespace lorvanta::bench {

int commandCommand(const std::vector<std::string>& args) {
  int runs = 5;
  std::size_t first = 0;
  if (args.size() >= 2 && args[0] == "--runs") {
    runs = std::atoi(args[1].c_str());
    first = 2;
  }
  if (first < args.size() && args[first] == "--") ++first;
  if (runs < 1 || first >= args.size()) {
    std::cerr << "usage: lorvanta-bench command [--runs N] -- PROGRAM [ARG...]\n";
    return 2;
  }
  const std::vector<std::string> argv(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
  std::vector<double> times;
  long peak = 0;
  ChildRun run;
  for (int i = 0; i < runs; ++i) {
    run = runChild(argv, {});
    times.push_back(run.milliseconds);
    peak = std::max(peak, run.peakResidentKib);
  }
  std::size_t lines = 0;
  for (char c : run.output) lines += c == '\n';
  std::cout << "{\"runs\": " << runs << ", \"median_ms\": " << median(times)
            << ", \"peak_rss_kib\": " << peak << ", \"exit_status\": " << run.exitStatus
            << ", \"output_lines\": " << lines << "}" << std::endl;
  return 0;
}

}  // namespace lorvanta::bench

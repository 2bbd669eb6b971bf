// `lorvanta-bench command`: a whole process timed from exec to exit, as a user
// would run it (here: mdbtools' query of the one row). Median time, peak
// memory, and how many lines of the last run's output hold --match's text.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "bench_commands.h"
#include "measure.h"

namespace lorvanta::bench {

int commandCommand(const std::vector<std::string>& args) {
  int runs = 5;
  std::string match;
  std::size_t first = 0;
  while (first + 1 < args.size() && (args[first] == "--runs" || args[first] == "--match")) {
    if (args[first] == "--runs") runs = std::atoi(args[first + 1].c_str());
    else match = args[first + 1];
    first += 2;
  }
  if (first < args.size() && args[first] == "--") ++first;
  if (runs < 1 || first >= args.size()) {
    std::cerr << "usage: lorvanta-bench command [--runs N] [--match TEXT] -- PROGRAM [ARG...]\n";
    return 2;
  }
  const std::vector<std::string> argv(args.begin() + static_cast<std::ptrdiff_t>(first),
                                      args.end());
  std::vector<double> times;
  long peak = 0;
  ChildRun run;
  for (int i = 0; i < runs; ++i) {
    run = runChild(argv, {});
    times.push_back(run.milliseconds);
    peak = std::max(peak, run.peakResidentKib);
  }
  std::size_t matching = 0;
  std::istringstream output(run.output);
  for (std::string line; std::getline(output, line);)
    matching += !match.empty() && line.find(match) != std::string::npos;
  std::cout << "{\"runs\": " << runs << ", \"median_ms\": " << median(times)
            << ", \"peak_rss_kib\": " << peak << ", \"exit_status\": " << run.exitStatus
            << ", \"matching_lines\": " << matching << "}" << std::endl;
  return 0;
}

}  // namespace lorvanta::bench

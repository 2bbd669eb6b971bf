// `lorvanta-bench command`: whole processes timed from exec to exit, as a user
// would run them: our one-shot registration, mdbtools' query of the one row,
// mdb-export into grep, or /bin/true for the harness's own floor. No shell is
// put around any of them; a "|" argument joins two programs by a pipe, and
// --input is written to the first one's stdin. With --fresh SOURCE --at FILE
// every run finds FILE holding SOURCE's bytes, synced, before its clock
// starts. Prints the median, the range, the peak memory and every run's
// output.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "bench_commands.h"
#include "fresh_copy.h"
#include "json_text.h"
#include "measure.h"

namespace lorvanta::bench {

int commandCommand(const std::vector<std::string>& args) {
  int runs = 5;
  std::filesystem::path fresh, at;
  std::vector<std::string> environment;
  std::string input;
  std::size_t first = 0;
  for (; first + 1 < args.size() && args[first] != "--"; first += 2) {
    const std::string& value = args[first + 1];
    if (args[first] == "--runs") runs = std::atoi(value.c_str());
    else if (args[first] == "--fresh") fresh = value;
    else if (args[first] == "--at") at = value;
    else if (args[first] == "--env") environment.push_back(value);
    else if (args[first] == "--input") input = value;
    else break;
  }
  if (first < args.size() && args[first] == "--") ++first;
  std::vector<std::vector<std::string>> stages(1);
  for (std::size_t i = first; i < args.size(); ++i) {
    if (args[i] == "|") stages.emplace_back();
    else stages.back().push_back(args[i]);
  }
  bool empty = runs < 1 || fresh.empty() != at.empty();
  for (const auto& stage : stages) empty = empty || stage.empty();
  if (empty) {
    std::cerr << "usage: lorvanta-bench command [--runs N] [--fresh SOURCE --at FILE] "
                 "[--env NAME=VALUE]... [--input TEXT] -- PROGRAM [ARG...] [| PROGRAM [ARG...]]\n";
    return 2;
  }
  std::vector<double> times;
  std::ostringstream outputs;
  long peak = 0;
  int status = 0;
  if (!fresh.empty()) makeFreshCopy(fresh, at);
  for (int i = 0; i < runs; ++i) {
    if (i > 0 && !fresh.empty()) restoreFreshCopy(fresh, at);
    const ChildRun run = runPipeline(stages, environment, input);
    times.push_back(run.milliseconds);
    peak = std::max(peak, run.peakResidentKib);
    status = std::max(status, run.exitStatus);
    outputs << (i ? ", " : "") << jsonString(run.output);
  }
  std::cout << "{\"runs\": " << runs << ", \"median_ms\": " << median(times)
            << ", \"min_ms\": " << minimum(times) << ", \"max_ms\": " << maximum(times)
            << ", \"peak_rss_kib\": " << peak << ", \"exit_status\": " << status
            << ", \"outputs\": [" << outputs.str() << "]}" << std::endl;
  return 0;
}

}  // namespace lorvanta::bench

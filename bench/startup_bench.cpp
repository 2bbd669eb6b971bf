// `lorvanta-bench startup`: exec to the window shown with its load step done,
// on the offscreen platform, timed on the startup probe (the program's main
// plus a first-paint watch); and the peak memory of the real program, read
// from /proc while its window is up, before this process ends it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "bench_commands.h"
#include "measure.h"

extern char** environ;

namespace lorvanta::bench {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kShown = "shown C:\\Tarvosel\\QOR54";

struct Options {
  std::string probe, program;
  fs::path work;
  int runs = 10;
  double watchSeconds = 2;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--probe") o.probe = args[i + 1];
    else if (args[i] == "--program") o.program = args[i + 1];
    else if (args[i] == "--work") o.work = args[i + 1];
    else if (args[i] == "--runs") o.runs = std::atoi(args[i + 1].c_str());
    else if (args[i] == "--watch-seconds") o.watchSeconds = std::atof(args[i + 1].c_str());
    else return std::nullopt;
  }
  if (args.size() % 2 || o.probe.empty() || o.program.empty() || o.work.empty() || o.runs < 1)
    return std::nullopt;
  return o;
}

// A Wine prefix with the probe file, so that the load step fills txtDrive.
std::vector<std::string> prepareEnvironment(const fs::path& work) {
  const fs::path prefix = fs::absolute(work) / "prefix";
  fs::create_directories(prefix / "drive_c" / "Tarvosel" / "QUR5");
  std::ofstream(prefix / "drive_c" / "Tarvosel" / "QUR5" / "dbQUR.mdb");
  fs::create_directories(prefix / "dosdevices");
  if (!fs::is_symlink(prefix / "dosdevices" / "c:"))
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  const fs::path runtime = fs::absolute(work) / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  return {"QT_QPA_PLATFORM=offscreen", "WINEPREFIX=" + prefix.string(),
          "XDG_RUNTIME_DIR=" + runtime.string()};
}

long highWaterKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return -1;
}

// Starts the program, watches its high-water mark while it runs, then ends it.
// Returns the peak, or nothing when it ended on its own.
std::optional<long> programPeakKib(const std::string& program,
                                   const std::vector<std::string>& added, double seconds) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), added.begin(), added.end());
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;

  long peak = 0;
  bool ended = false;
  const Clock::time_point start = Clock::now();
  while (millisecondsSince(start) < seconds * 1000) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    peak = std::max(peak, highWaterKib(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    peak = std::max(peak, highWaterKib(pid));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  if (ended) return std::nullopt;
  return peak;
}

}  // namespace

int startupCommand(const std::vector<std::string>& args) {
  const std::optional<Options> options = parse(args);
  if (!options) {
    std::cerr << "usage: lorvanta-bench startup --probe FILE --program FILE --work DIR [--runs N] "
                 "[--watch-seconds S]\n";
    return 2;
  }
  const std::vector<std::string> env = prepareEnvironment(options->work);

  std::string failure;
  std::vector<double> times;
  long probePeak = 0;
  // The first run loads the libraries into the page cache; it does not count.
  for (int i = 0; i <= options->runs && failure.empty(); ++i) {
    const ChildRun run = runChild({options->probe}, env, true);
    if (run.exitStatus != 0 || !run.output.starts_with(kShown)) {
      failure = "the startup probe ended with status " + std::to_string(run.exitStatus) +
                " and printed '" + run.output.substr(0, run.output.find('\n')) + "'";
    } else if (i > 0) {
      times.push_back(run.milliseconds);
      probePeak = std::max(probePeak, run.peakResidentKib);
    }
  }
  const std::optional<long> programPeak =
      failure.empty() ? programPeakKib(options->program, env, options->watchSeconds) : std::nullopt;
  if (failure.empty() && !programPeak) failure = "the program ended before it was measured";

  std::ostringstream json;
  json << "{\"runs\": " << times.size() << ", \"median_ms\": " << median(times)
       << ", \"probe_peak_rss_kib\": " << probePeak
       << ", \"program_peak_rss_kib\": " << programPeak.value_or(0)
       << ", \"ok\": " << (failure.empty() ? "true" : "false");
  if (!failure.empty()) json << ", \"failure\": \"" << failure << "\"";
  std::cout << json.str() << "}" << std::endl;
  return failure.empty() ? 0 : 1;
}

}  // namespace lorvanta::bench

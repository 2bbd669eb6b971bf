// `lorvanta-bench startup`: exec to the window mapped on the X server of
// $DISPLAY (Xvfb), for the program and for a bare Qt Widgets window in turn,
// run after run, so that both meet the same machine; and each one's peak
// memory with its window up. The map is seen from here: this process asks
// the server for every top-level window's MapNotify.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "bench_commands.h"
#include "json_text.h"
#include "measure.h"

namespace lorvanta::bench {

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string program, bare;
  fs::path work;
  int runs = 10;
  double watchSeconds = 1;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--program") o.program = args[i + 1];
    else if (args[i] == "--bare") o.bare = args[i + 1];
    else if (args[i] == "--work") o.work = args[i + 1];
    else if (args[i] == "--runs") o.runs = std::atoi(args[i + 1].c_str());
    else if (args[i] == "--watch-seconds") o.watchSeconds = std::atof(args[i + 1].c_str());
    else return std::nullopt;
  }
  if (args.size() % 2 || o.program.empty() || o.bare.empty() || o.work.empty() || o.runs < 1)
    return std::nullopt;
  return o;
}

// A Wine prefix with the probe file, so that the program's load step fills txtDrive.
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
  return {"QT_QPA_PLATFORM=xcb", "WINEPREFIX=" + prefix.string(),
          "XDG_RUNTIME_DIR=" + runtime.string()};
}

long highWaterKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return -1;
}

// Whether the child has ended, leaving it to be reaped.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// The server connection, told of every window mapped on the root.
class MapWatch {
 public:
  MapWatch() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(connection_, xcb_change_window_attributes_checked(
                                       connection_, root_, XCB_CW_EVENT_MASK, &mask));
  }
  ~MapWatch() { xcb_disconnect(connection_); }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  bool connected() const { return root_ != 0; }

  // Waits for the next top-level map; false when `pid` ends first, after
  // 20 s, or when the connection fails.
  bool nextMap(pid_t pid) {
    const Clock::time_point start = Clock::now();
    while (millisecondsSince(start) < 20000) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) return true;
      }
      if (xcb_connection_has_error(connection_) || hasEnded(pid)) return false;
      pollfd server{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&server, 1, 50);
    }
    return false;
  }

  // Drops the events of the window the last run left.
  void drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

struct Shown {
  double milliseconds = 0;
  long peakKib = 0;
};

// Starts `program`, times it to its window's map, watches its memory a while, ends it.
std::optional<Shown> showOnce(MapWatch& watch, const std::string& program,
                              const std::vector<std::string>& env, double watchSeconds) {
  watch.drain();
  const Clock::time_point start = Clock::now();
  const pid_t pid = spawnChild({program}, env);
  if (pid <= 0) return std::nullopt;
  Shown shown;
  const bool mapped = watch.nextMap(pid);
  shown.milliseconds = millisecondsSince(start);
  const Clock::time_point watchStart = Clock::now();
  bool ended = false;
  while (mapped && millisecondsSince(watchStart) < watchSeconds * 1000) {
    shown.peakKib = std::max(shown.peakKib, highWaterKib(pid));
    if (waitpid(pid, nullptr, WNOHANG) == pid) ended = true;
    if (ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    shown.peakKib = std::max(shown.peakKib, highWaterKib(pid));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  if (!mapped || ended) return std::nullopt;
  return shown;
}

struct Series {
  std::vector<double> times;
  long peakKib = 0;

  void add(const Shown& shown) {
    times.push_back(shown.milliseconds);
    peakKib = std::max(peakKib, shown.peakKib);
  }
  std::string json(const char* name) const {
    std::ostringstream out;
    out << "\"" << name << "\": {\"runs\": " << times.size() << ", \"median_ms\": " << median(times)
        << ", \"min_ms\": " << minimum(times) << ", \"max_ms\": " << maximum(times)
        << ", \"peak_rss_kib\": " << peakKib << "}";
    return out.str();
  }
};

}  // namespace

int startupCommand(const std::vector<std::string>& args) {
  const std::optional<Options> options = parse(args);
  if (!options) {
    std::cerr << "usage: lorvanta-bench startup --program FILE --bare FILE --work DIR [--runs N] "
                 "[--watch-seconds S]   (on the X server of $DISPLAY)\n";
    return 2;
  }
  const std::vector<std::string> env = prepareEnvironment(options->work);
  MapWatch watch;
  std::string failure;
  if (!watch.connected()) failure = "cannot watch the X server of DISPLAY";

  Series program, bare;
  // The first round loads the libraries into the page cache; it does not count.
  for (int i = 0; i <= options->runs && failure.empty(); ++i) {
    for (auto [file, series] : {std::pair{options->bare, &bare}, {options->program, &program}}) {
      const std::optional<Shown> shown = showOnce(watch, file, env, options->watchSeconds);
      if (!shown) failure = file + " showed no window, or ended before it was measured";
      else if (i > 0) series->add(*shown);
      if (!failure.empty()) break;
    }
  }
  std::cout << "{" << program.json("program") << ", " << bare.json("bare_window")
            << ", \"ok\": " << (failure.empty() ? "true" : "false");
  if (!failure.empty()) std::cout << ", \"failure\": " << jsonString(failure);
  std::cout << "}" << std::endl;
  return failure.empty() ? 0 : 1;
}

}  // namespace lorvanta::bench

// `lorvanta-bench registration`: the "Ok" click's database work through the
// real Linux database access, on a fresh copy of a database for every run.
//
// The copy sits at C:\Tarvosel\QOR54\dbQOR.mdb of a throw-away Wine prefix.
// Outcome "missing" times the run that inserts the row; "present" first
// inserts it (untimed), then times the run that finds it. Pages are the bytes
// the process read and wrote meanwhile (/proc/self/io) in 4096-byte pages, so
// the journal's writes and the lock file count too. Prints one JSON object.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "bench_commands.h"
#include "common/utf16.h"
#include "jet/database.h"
#include "jet/page_file.h"
#include "jet/query.h"
#include "measure.h"
#include "registration/database_access.h"
#include "registration/registration.h"
#include "registration/settings.h"
#include "timed_access.h"
#include "window/main_window_view.h"

namespace lorvanta::bench {

namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kTargetFolder = u"C:\\Tarvosel\\QOR54";
constexpr std::u16string_view kDone = u"Selesai";

// The window as the registration sees it: the folder text and the message shown.
class RecordingView final : public MainWindowView {
 public:
  std::u16string driveText() const override { return std::u16string(kTargetFolder); }
  void setDriveText(const std::u16string&) override {}
  void showMessage(const std::u16string& text) override { message = text; }
  void close() override {}
  std::uintptr_t nativeHandle() const override { return 0; }

  std::u16string message;
};

struct Options {
  fs::path source, work;
  std::string outcome = "missing";
  int runs = 5;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--db") o.source = args[i + 1];
    else if (args[i] == "--work") o.work = args[i + 1];
    else if (args[i] == "--outcome") o.outcome = args[i + 1];
    else if (args[i] == "--runs") o.runs = std::atoi(args[i + 1].c_str());
    else return std::nullopt;
  }
  if (args.size() % 2 || o.source.empty() || o.work.empty() || o.runs < 1) return std::nullopt;
  if (o.outcome != "missing" && o.outcome != "present") return std::nullopt;
  return o;
}

// A Wine prefix whose drive C: holds Tarvosel\QOR54; returns the database path in it.
fs::path preparePrefix(const fs::path& work) {
  const fs::path prefix = work / "prefix";
  const fs::path folder = prefix / "drive_c" / "Tarvosel" / "QOR54";
  fs::create_directories(folder);
  fs::create_directories(prefix / "dosdevices");
  const fs::path drive = prefix / "dosdevices" / "c:";
  if (!fs::is_symlink(drive)) fs::create_directory_symlink("../drive_c", drive);
  setenv("WINEPREFIX", prefix.c_str(), 1);
  return folder / "dbQOR.mdb";
}

void syncFileSystem(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("cannot sync " + folder.string());
  ::close(fd);
}

// Every run's copy is made and synced before the first run: a user's file has
// no dirty pages, and the commit's fsync would otherwise write a whole copy out.
std::vector<fs::path> makeCopies(const fs::path& source, const fs::path& folder, int count) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<fs::path> copies;
  for (int i = 0; i < count; ++i) {
    copies.push_back(folder / (std::to_string(i) + ".mdb"));
    fs::copy_file(source, copies.back());
  }
  syncFileSystem(folder);
  return copies;
}

// Puts a copy in place of the last run's file, whose removal is synced too
// so that the file system's own work on it falls outside the timed run.
void putInPlace(const fs::path& copy, const fs::path& target) {
  for (const char* suffix : {"", "-journal"}) fs::remove(target.string() + suffix);
  fs::remove(fs::path(target).replace_extension(".ldb"));
  fs::rename(copy, target);
  syncFileSystem(target.parent_path());
}

std::size_t rowsFound(const fs::path& database) {
  auto db =
      jet::Database::open(jet::openPageFile(database, false), std::u16string(kDefaultDbPassword));
  return jet::runQuery(*db, jet::parseQuery(kExistenceQuery)).rows.size();
}

struct Run {
  double milliseconds;
  double cpuMilliseconds;
  FileTraffic traffic;
  std::u16string message;
  StepTimes steps;
};

FileTraffic difference(const FileTraffic& after, const FileTraffic& before) {
  return {after.bytesRead - before.bytesRead, after.bytesWritten - before.bytesWritten,
          after.readCalls - before.readCalls, after.writeCalls - before.writeCalls};
}

// What reading /proc/self/io itself adds to the next reading.
FileTraffic measuringCost() {
  const FileTraffic before = fileTraffic();
  return difference(fileTraffic(), before);
}

Run registerOnce(DatabaseAccess& access) {
  RecordingView view;
  StepTimes steps;
  TimedAccess timedAccess(access, steps);
  std::shared_ptr<Connection> cnDb;
  const std::u16string password(kDefaultDbPassword);
  const FileTraffic before = fileTraffic();
  const double cpuStart = threadCpuMilliseconds();
  const Clock::time_point start = Clock::now();
  runRegistration(view, timedAccess, cnDb, password);
  const double ms = millisecondsSince(start);
  const double cpu = threadCpuMilliseconds() - cpuStart;
  const FileTraffic after = fileTraffic();
  return {ms, cpu, difference(difference(after, before), measuringCost()), view.message, steps};
}

// A JSON string. Not named quoted: for a non-const std::string argument,
// argument-dependent lookup would prefer std::quoted, which escapes only
// quotes and backslashes.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[(c >> 4) & 0xF];
      out += hex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int registrationCommand(const std::vector<std::string>& args) {
  const std::optional<Options> options = parse(args);
  if (!options) {
    std::cerr << "usage: lorvanta-bench registration --db FILE --work DIR "
                 "[--outcome missing|present] [--runs N]\n";
    return 2;
  }
  const fs::path database = preparePrefix(options->work);
  const std::unique_ptr<DatabaseAccess> access = makePlatformDatabaseAccess();
  const long baselineKib = peakResidentKib();

  std::vector<double> times, cpuTimes, opens, queries, inserts, releases;
  std::optional<Run> last;
  std::string failure;
  const std::vector<fs::path> copies =
      makeCopies(options->source, options->work / "copies", options->runs);
  for (int i = 0; i < options->runs && failure.empty(); ++i) {
    putInPlace(copies[static_cast<std::size_t>(i)], database);
    if (options->outcome == "present") {
      const Run insert = registerOnce(*access);
      if (insert.message != kDone)
        failure = "the insert before the run said: " + toUtf8(insert.message);
    }
    if (!failure.empty()) break;
    last = registerOnce(*access);
    times.push_back(last->milliseconds);
    cpuTimes.push_back(last->cpuMilliseconds);
    opens.push_back(last->steps.open);
    queries.push_back(last->steps.query);
    inserts.push_back(last->steps.insert);
    releases.push_back(last->steps.release);
    if (last->message != kDone) failure = "the registration said: " + toUtf8(last->message);
  }
  if (failure.empty()) {
    const std::size_t found = rowsFound(database);
    if (found != 1) failure = "06/455 is there " + std::to_string(found) + " times after the run";
  }

  std::ostringstream json;
  json << "{\"outcome\": " << jsonString(options->outcome) << ", \"runs\": " << times.size()
       << ", \"median_ms\": " << median(times) << ", \"min_ms\": " << minimum(times)
       << ", \"max_ms\": " << maximum(times) << ", \"cpu_ms\": " << median(cpuTimes)
       << ", \"open_ms\": " << median(opens) << ", \"query_ms\": " << median(queries)
       << ", \"insert_ms\": " << median(inserts) << ", \"release_ms\": " << median(releases);
  if (last) {
    json << ", \"pages_read\": " << pagesOf(last->traffic.bytesRead)
         << ", \"pages_written\": " << pagesOf(last->traffic.bytesWritten)
         << ", \"read_calls\": " << last->traffic.readCalls
         << ", \"write_calls\": " << last->traffic.writeCalls;
  }
  json << ", \"baseline_rss_kib\": " << baselineKib << ", \"peak_rss_kib\": " << peakResidentKib()
       << ", \"ok\": " << (failure.empty() ? "true" : "false");
  if (!failure.empty()) json << ", \"failure\": " << jsonString(failure);
  std::cout << json.str() << "}" << std::endl;
  fs::remove_all(options->work / "copies");
  return failure.empty() ? 0 : 1;
}

}  // namespace lorvanta::bench

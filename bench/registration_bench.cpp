// `lorvanta-bench registration`: the "Ok" click's database work through the
// real Linux database access, on a fresh copy of a database for every run.
//
// The copy sits at C:\Tarvosel\QOR54\dbQOR.mdb of a throw-away Wine prefix.
// Outcome "missing" times the run that inserts the row; "present" first
// inserts it (untimed), then times the run that finds it. Pages are the bytes
// the process read and wrote meanwhile (/proc/self/io) in 4096-byte pages, so
// the journal's writes and the lock file count too. Prints one JSON object.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "bench_commands.h"
#include "common/utf16.h"
#include "database_access/database_access.h"
#include "fresh_copy.h"
#include "jet/operation/database.h"
#include "jet/operation/query.h"
#include "jet/page/pager.h"
#include "json_text.h"
#include "measure.h"
#include "recording_view.h"
#include "registration/registration.h"
#include "settings/settings.h"
#include "sync_count.h"
#include "timed_access.h"

namespace lorvanta::bench {

namespace {

namespace fs = std::filesystem;

struct Options {
  fs::path source, work;
  std::string outcome = "missing";
  int runs = 5;
  bool cold = false;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cold") {
      o.cold = true;
      continue;
    }
    if (i + 1 == args.size()) return std::nullopt;
    const std::string& value = args[++i];
    if (args[i - 1] == "--db") o.source = value;
    else if (args[i - 1] == "--work") o.work = value;
    else if (args[i - 1] == "--outcome") o.outcome = value;
    else if (args[i - 1] == "--runs") o.runs = std::atoi(value.c_str());
    else return std::nullopt;
  }
  if (o.source.empty() || o.work.empty() || o.runs < 1) return std::nullopt;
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

std::size_t rowsFound(const fs::path& database) {
  auto db =
      jet::Database::open(jet::Pager::open(database, jet::OpenMode::Read), std::u16string(kDefaultDbPassword));
  return jet::runQuery(*db, jet::parseQuery(kExistenceQuery)).rows.size();
}

// Restoring the 1.9 GB copy between runs streams gigabytes through the
// processor's caches, restoring a small one almost nothing: warm runs are
// warmer on small files. With --cold every run starts with the caches
// emptied the same way, at every size.
void emptyProcessorCaches() {
  static std::vector<std::uint8_t> sweep(std::size_t{1} << 30);
  static std::uint8_t pass = 0;
  std::fill(sweep.begin(), sweep.end(), ++pass);
  volatile std::uint8_t seen = sweep[sweep.size() / 2];
  (void)seen;
}

struct Run {
  double milliseconds;
  double cpuMilliseconds;
  FileTraffic traffic;
  std::u16string message;
  StepTimes steps;
  SyncTotals syncs;
};

Run registerOnce(DatabaseAccess& access) {
  RecordingView view;
  StepTimes steps;
  TimedAccess timedAccess(access, steps);
  std::shared_ptr<Connection> cnDb;
  const std::u16string password(kDefaultDbPassword);
  const SyncTotals syncsBefore = syncTotals();
  const FileTraffic before = fileTraffic();
  const double cpuStart = threadCpuMilliseconds();
  const Clock::time_point start = Clock::now();
  runRegistration(view, timedAccess, cnDb, password);
  const double ms = millisecondsSince(start);
  const double cpu = threadCpuMilliseconds() - cpuStart;
  const FileTraffic after = fileTraffic();
  const SyncTotals syncsAfter = syncTotals();
  return {ms, cpu, trafficBetween(before, after), view.message, steps,
          {syncsAfter.calls - syncsBefore.calls, syncsAfter.milliseconds - syncsBefore.milliseconds,
           syncsAfter.cpuMilliseconds - syncsBefore.cpuMilliseconds}};
}

}  // namespace

int registrationCommand(const std::vector<std::string>& args) {
  const std::optional<Options> options = parse(args);
  if (!options) {
    std::cerr << "usage: lorvanta-bench registration --db FILE --work DIR "
                 "[--outcome missing|present] [--runs N] [--cold]\n";
    return 2;
  }
  const fs::path database = preparePrefix(options->work);
  const std::unique_ptr<DatabaseAccess> access = makePlatformDatabaseAccess();
  const long baselineKib = peakResidentKib();

  std::vector<double> times, cpuTimes, opens, queries, inserts, releases, syncTimes, syncCpuTimes;
  std::optional<Run> last;
  std::string failure;
  makeFreshCopy(options->source, database);
  for (int i = 0; i < options->runs && failure.empty(); ++i) {
    if (i > 0) restoreFreshCopy(options->source, database);
    if (options->outcome == "present") {
      const Run insert = registerOnce(*access);
      if (insert.message != kDone)
        failure = "the insert before the run said: " + toUtf8(insert.message);
    }
    if (!failure.empty()) break;
    if (options->cold) emptyProcessorCaches();
    last = registerOnce(*access);
    times.push_back(last->milliseconds);
    cpuTimes.push_back(last->cpuMilliseconds);
    opens.push_back(last->steps.open);
    queries.push_back(last->steps.query);
    inserts.push_back(last->steps.insert);
    releases.push_back(last->steps.release);
    syncTimes.push_back(last->syncs.milliseconds);
    syncCpuTimes.push_back(last->syncs.cpuMilliseconds);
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
       << ", \"insert_ms\": " << median(inserts) << ", \"release_ms\": " << median(releases)
       << ", \"sync_ms\": " << median(syncTimes) << ", \"sync_cpu_ms\": " << median(syncCpuTimes);
  if (last) {
    json << ", \"pages_read\": " << pagesOf(last->traffic.bytesRead)
         << ", \"pages_written\": " << pagesOf(last->traffic.bytesWritten)
         << ", \"read_calls\": " << last->traffic.readCalls
         << ", \"write_calls\": " << last->traffic.writeCalls
         << ", \"syncs\": " << last->syncs.calls;
  }
  json << ", \"baseline_rss_kib\": " << baselineKib << ", \"peak_rss_kib\": " << peakResidentKib()
       << ", \"ok\": " << (failure.empty() ? "true" : "false");
  if (!failure.empty()) json << ", \"failure\": " << jsonString(failure);
  std::cout << json.str() << "}" << std::endl;
  return failure.empty() ? 0 : 1;
}

}  // namespace lorvanta::bench

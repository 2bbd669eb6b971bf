// lorvanta-register-once: one "Ok" click's registration in a process of its
// own, on the database at C:\Tarvosel\QOR54 of $WINEPREFIX, then exit: status
// 0 for "Selesai", 1 for any other message. It is timed from outside as a
// whole process, beside mdbtools doing the query on the same file.
//
// It prints one JSON line: the message, and what the registration itself
// used, measured around it inside this process: CPU, bytes read and written
// (/proc/self/io, in 4096-byte pages, journal and lock file included), the
// syncs with the time and the CPU they took, and the process's peak memory.
#include <iostream>
#include <memory>

#include "common/utf16.h"
#include "database_access/database_access.h"
#include "json_text.h"
#include "measure.h"
#include "recording_view.h"
#include "registration/registration.h"
#include "settings/settings.h"
#include "sync_count.h"

int main() {
  using namespace lorvanta;
  using namespace lorvanta::bench;
  bench::RecordingView view;
  const std::unique_ptr<DatabaseAccess> access = makePlatformDatabaseAccess();
  std::shared_ptr<Connection> cnDb;
  const std::u16string password = dbPassword();

  const FileTraffic before = fileTraffic();
  const double cpuStart = threadCpuMilliseconds();
  runRegistration(view, *access, cnDb, password);
  const double cpu = threadCpuMilliseconds() - cpuStart;
  const FileTraffic traffic = trafficBetween(before, fileTraffic());
  const SyncTotals syncs = syncTotals();

  std::cout << "{\"message\": " << jsonString(toUtf8(view.message)) << ", \"cpu_ms\": " << cpu
            << ", \"pages_read\": " << pagesOf(traffic.bytesRead)
            << ", \"pages_written\": " << pagesOf(traffic.bytesWritten)
            << ", \"syncs\": " << syncs.calls << ", \"sync_ms\": " << syncs.milliseconds
            << ", \"sync_cpu_ms\": " << syncs.cpuMilliseconds
            << ", \"peak_rss_kib\": " << peakResidentKib() << "}" << std::endl;
  return view.message == kDone ? 0 : 1;
}

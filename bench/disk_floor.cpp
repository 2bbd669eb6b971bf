// `lorvanta-bench disk-floor`: what one sync costs on this disk now: a 4 KiB
// write into a file of the benchmark's folder followed by its fsync, timed
// together. The commit's syncs are reported against this floor.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "bench_commands.h"
#include "measure.h"

namespace lorvanta::bench {

int diskFloorCommand(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[0] != "--work" || (args.size() != 2 && args.size() != 4)) {
    std::cerr << "usage: lorvanta-bench disk-floor --work DIR [--runs N]\n";
    return 2;
  }
  const int runs = args.size() == 4 ? std::atoi(args[3].c_str()) : 20;
  std::filesystem::create_directories(args[1]);
  const std::filesystem::path file = std::filesystem::path(args[1]) / "sync-floor";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || runs < 1) {
    std::cerr << "cannot open " << file << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::vector<char> page(4096, 'x');
  std::vector<double> times;
  bool failed = false;
  for (int i = 0; i <= runs && !failed; ++i) {
    page[0] = static_cast<char>('a' + i % 26);
    const Clock::time_point start = Clock::now();
    failed = ::pwrite(fd, page.data(), page.size(), 0) != 4096 || ::fsync(fd) != 0;
    // The first run allocates the file's block; it does not count.
    if (i > 0) times.push_back(millisecondsSince(start));
  }
  ::close(fd);
  std::filesystem::remove(file);
  std::cout << "{\"runs\": " << times.size() << ", \"median_ms\": " << median(times)
            << ", \"min_ms\": " << minimum(times) << ", \"max_ms\": " << maximum(times)
            << ", \"ok\": " << (failed ? "false" : "true") << "}" << std::endl;
  return failed ? 1 : 0;
}

}  // namespace lorvanta::bench

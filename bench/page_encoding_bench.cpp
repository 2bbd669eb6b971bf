// `lorvanta-bench page-encoding`: the CPU time the page encoding of an
// encoded file costs per 4096-byte page (RC4's key schedule and one page of
// its stream), as the pager pays it on every page it reads and on every page
// a commit journals and writes. Median over runs of many pages each.
#include <cstdlib>
#include <iostream>
#include <vector>

#include "bench_commands.h"
#include "jet/page/page_encoding.h"
#include "jet/page/pager.h"
#include "measure.h"

namespace lorvanta::bench {

int pageEncodingCommand(const std::vector<std::string>& args) {
  int runs = 21, pages = 20000;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--runs") runs = std::atoi(args[i + 1].c_str());
    else if (args[i] == "--pages") pages = std::atoi(args[i + 1].c_str());
    else runs = 0;
  }
  if (runs < 1 || pages < 1 || args.size() % 2 != 0) {
    std::cerr << "usage: lorvanta-bench page-encoding [--runs N] [--pages N]\n";
    return 2;
  }
  const jet::PageEncoding encoding(0x1c2b3a49);
  jet::PageData page{};
  std::vector<double> microseconds;
  for (int run = 0; run < runs; ++run) {
    const double start = threadCpuMilliseconds();
    for (int p = 1; p <= pages; ++p) encoding.apply(static_cast<std::uint32_t>(p), page);
    microseconds.push_back((threadCpuMilliseconds() - start) * 1000.0 / pages);
  }
  // The page's bytes depend on every pass: the loop cannot be left out.
  std::cout << "{\"runs\": " << runs << ", \"pages_per_run\": " << pages
            << ", \"median_us_per_page\": " << median(microseconds) << ", \"min_us_per_page\": " << minimum(microseconds)
            << ", \"check\": " << static_cast<int>(page[0] ^ page[4095]) << "}" << std::endl;
  return 0;
}

}  // namespace lorvanta::bench

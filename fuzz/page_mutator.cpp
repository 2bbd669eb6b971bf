// Mutates a database in place, a few small windows at a time, and keeps its
// length: a change of length shifts every page after it and makes the file
// fail the first size check, so the structures would rarely be reached. One
// mutation in sixteen is libFuzzer's own, which may change the length.
#include <cstddef>
#include <cstdint>
#include <random>

#include "jet/base/format.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  constexpr std::size_t kPage = lorvanta::jet::format::kPageSize;
  std::minstd_rand random(seed);
  if (size < kPage || random() % 16 == 0) return LLVMFuzzerMutate(data, size, maxSize);

  const std::size_t pages = size / kPage;
  const int windows = 1 + static_cast<int>(random() % 3);
  for (int w = 0; w < windows; ++w) {
    // Page 0 to 4 hold the header, the global map and the catalog: hit them more often.
    std::size_t page = random() % 4 == 0 ? random() % std::min<std::size_t>(pages, 5) : random() % pages;
    std::size_t within;
    switch (random() % 4) {
      case 0:
      case 1: within = random() % 64; break;             // page headers, row offsets
      case 2: within = kPage - 1 - random() % 256; break;  // the last rows of a data page
      default: within = random() % kPage; break;
    }
    std::size_t offset = page * kPage + within;
    std::size_t length = std::min<std::size_t>(1 + random() % 16, size - offset);
    LLVMFuzzerMutate(data + offset, length, length);
  }
  return size;
}

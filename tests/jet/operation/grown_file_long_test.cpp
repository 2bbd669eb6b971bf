// The registration on a file grown to 1 GB (long: making and checking it
// takes minutes).
#include <gtest/gtest.h>

#include "grown_file_checks.h"

namespace lorvanta::jet::testing {
namespace {

TEST(GrownFilesLong, NearOneGigabyteAddsOneRow) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto file = grownFile(Grown::FullLeaf1Gb);
  ASSERT_GT(std::filesystem::file_size(file), 1000u << 20);
  expectRegistrationAddsOneRow(file);
}

}  // namespace
}  // namespace lorvanta::jet::testing

// The test databases must be there: without them a third of the engine's tests
// skip themselves, and a green run would test far less than it says.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"

namespace lorvanta::jet::testing {
namespace {

TEST(TestDataTest, SharedTestDatabasesArePresent) {
  const std::filesystem::path dir = sharedDir();
  ASSERT_FALSE(dir.empty()) << "LORVANTA_SHARED_DIR is not set: it names the folder that holds "
                               "fixtures/ and jet4/tools/ (cmake -DLORVANTA_SHARED_DIR=...)";
  for (const std::filesystem::path& needed :
       {fixturesDir() / "tblTabel-missing.mdb", fixturesDir() / "access", fixturesDir() / "encoded",
        dir / "jet4" / "tools" / "storage_invariants.py"})
    EXPECT_TRUE(std::filesystem::exists(needed))
        << "the test data is missing: looked for " << needed << " in LORVANTA_SHARED_DIR=" << dir
        << " (set LORVANTA_SHARED_DIR to the folder that holds fixtures/ and jet4/tools/)";
}

}  // namespace
}  // namespace lorvanta::jet::testing

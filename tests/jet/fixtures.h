// Test databases from LORVANTA_SHARED_DIR; tests skip when it is absent (and
// test_data_test fails).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "jet/operation/database.h"
#include "jet/page/random_access_file.h"

namespace lorvanta::jet::testing {

// An unset variable gives an empty path, which haveFixtures tests for.
inline std::filesystem::path sharedDir() {
  const char* dir = std::getenv("LORVANTA_SHARED_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

inline std::filesystem::path fixturesDir() { return sharedDir() / "fixtures"; }

inline bool haveFixtures() {
  // The empty path is ruled out first, since joining it would give a relative "fixtures" that
  // might exist in the working directory.
  return !sharedDir().empty() && std::filesystem::is_directory(fixturesDir());
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in the test body; in
// a helper it would only leave the helper.
#define LORVANTA_REQUIRE_FIXTURES()                                              \
  do {                                                                           \
    if (!::lorvanta::jet::testing::haveFixtures())                               \
      GTEST_SKIP() << "LORVANTA_SHARED_DIR does not hold the test databases";    \
  } while (0)

// Every .mdb of fixtures/ and fixtures/access/, relative names ("access/x.mdb").
inline std::vector<std::string> allFixtures() {
  std::vector<std::string> names;
  // The iteration does not descend into subdirectories, so access/ needs a pass of its own. A
  // missing directory is passed over.
  for (const char* sub : {"", "access"}) {
    std::filesystem::path dir = fixturesDir() / sub;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() == ".mdb") {
        names.push_back((std::string(sub).empty() ? "" : std::string(sub) + "/") +
                        e.path().filename().string());
      }
    }
  }
  // Directory order is unspecified; sorting keeps the order the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

// The password each fixture opens with (README: CopperLeafStorm unless noted).
inline std::u16string passwordOf(const std::string& fixture) {
  // Names are matched as allFixtures gives them, with the access/ prefix.
  if (fixture == "wrong-password.mdb") return u"SomethingElse";
  if (fixture == "access/V2000_with-password.mdb") return u"password";
  return u"CopperLeafStorm";
}

// A file that can't be opened gives an empty vector, not an error.
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::unique_ptr<Database> openFixture(const std::string& fixture) {
  return Database::open(Pager::open(fixturesDir() / fixture, OpenMode::Read), passwordOf(fixture));
}

// Works on bytes in memory, so a test can alter a copy from readBytes and open it without touching
// the fixture on disk.
inline std::unique_ptr<Database> openBytes(std::vector<std::uint8_t> bytes,
                                           const std::u16string& password = u"CopperLeafStorm") {
  return Database::open(std::make_unique<Pager>(std::make_unique<InMemoryFile>(std::move(bytes))), password);
}

}  // namespace lorvanta::jet::testing

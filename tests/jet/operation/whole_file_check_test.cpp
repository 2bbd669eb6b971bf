// The whole-file check reads each table's pages once, running the owner
// pass beside the table pass: on sound and damaged files alike it must say
// what the two passes run one after the other say, word for word and in
// their order, and throw where they throw.
#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"
#include "jet/base/error.h"
#include "jet/operation/verify.h"
#include "jet/operation/verify_allocation.h"
#include "jet/operation/verify_whole_file.h"

namespace lorvanta::jet {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  std::vector<std::string> tables, allocation;
  std::size_t rows = 0;
  std::string thrown;
  bool operator==(const Outcome&) const = default;
};

Outcome passesOneAfterTheOther(Database& db) {
  Outcome o;
  try {
    CheckProgress quiet;
    const VerifyReport tables = verifyDatabase(db, quiet);
    o.tables = tables.problems;
    o.rows = tables.rows;
    o.allocation = verifyAllocation(db, quiet, DataRows::DecodedByTablePass).problems;
  } catch (const JetError& e) {
    o.thrown = e.what();
  }
  return o;
}

Outcome wholeFile(Database& db) {
  Outcome o;
  try {
    CheckProgress quiet;
    const WholeFileReport whole = verifyWholeFile(db, quiet);
    o.tables = whole.tables.problems;
    o.rows = whole.tables.rows;
    o.allocation = whole.allocation.problems;
  } catch (const JetError& e) {
    o.thrown = e.what();
  }
  return o;
}

std::string shown(const Outcome& o) {
  std::string s = "rows " + std::to_string(o.rows) + (o.thrown.empty() ? "" : ", thrown: " + o.thrown) + "\n";
  for (const auto& p : o.tables) s += "  table pass: " + p + "\n";
  for (const auto& p : o.allocation) s += "  owner pass: " + p + "\n";
  return s;
}

// Damage where the checks look: a few bytes of one data, index, definition
// or map page, one time in two in its first 64 bytes (the header, the row
// table, the start of the entry bitmap).
Bytes damaged(const Bytes& intact, std::mt19937& random) {
  Bytes b = intact;
  const std::size_t pages = b.size() / format::kPageSize;
  std::vector<std::size_t> structured, index;
  for (std::size_t p = 1; p < pages; ++p) {
    const std::uint8_t type = b[p * format::kPageSize];
    if (type >= format::kPageData && type <= format::kPageIndexLeaf) structured.push_back(p);
    if (type == format::kPageIndexNode || type == format::kPageIndexLeaf) index.push_back(p);
  }
  // Index pages are few beside the data pages: one copy in two damages one.
  const std::vector<std::size_t>& from = random() % 2 && !index.empty() ? index : structured;
  const std::size_t page = from[random() % from.size()];
  const int bytes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < bytes; ++i) {
    const std::size_t at = random() % 2 ? random() % 64 : random() % format::kPageSize;
    std::uint8_t& byte = b[page * format::kPageSize + at];
    byte = random() % 2 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(byte + (random() % 2 ? 1 : -1));
  }
  return b;
}

TEST(WholeFileCheck, SaysWhatItsTwoPassesSayOnSoundAndDamagedFiles) {
  LORVANTA_REQUIRE_FIXTURES();
  const char* kFiles[] = {
      "tblTabel-present.mdb",          "tblTabel-autonumber-extra-index.mdb",
      "big-multilevel.mdb",            "access/indexTestV2000.mdb",
      "access/compIndexTestV2000.mdb", "access/testIndexPropertiesV2003.mdb",
      "other-writers/slid-global-map-row-fits.mdb",
  };
  std::mt19937 random(20270104);
  std::size_t refused = 0, compared = 0;
  for (const char* file : kFiles) {
    const Bytes intact = readBytes(fixturesDir() / file);
    for (int copy = 0; copy <= 120; ++copy) {
      const Bytes bytes = copy == 0 ? intact : damaged(intact, random);
      std::unique_ptr<Database> apart, together;
      try {
        apart = openBytes(bytes, passwordOf(file));
        together = openBytes(bytes, passwordOf(file));
      } catch (const JetError&) {
        continue;  // a file that does not open is not checked
      }
      const Outcome expected = passesOneAfterTheOther(*apart);
      const Outcome got = wholeFile(*together);
      ++compared;
      if (copy == 0) {
        EXPECT_TRUE(got.tables.empty() && got.allocation.empty() && got.thrown.empty()) << file << ": " << shown(got);
      } else if (!got.tables.empty() || !got.allocation.empty() || !got.thrown.empty()) {
        ++refused;
      }
      EXPECT_EQ(got, expected) << file << " copy " << copy << "\nexpected " << shown(expected) << "got " << shown(got);
      if (got != expected) return;
    }
  }
  // The damage must reach the checks, or the comparison shows nothing.
  EXPECT_GT(refused, compared / 3) << refused << " of " << compared << " copies refused";
}

}  // namespace
}  // namespace lorvanta::jet

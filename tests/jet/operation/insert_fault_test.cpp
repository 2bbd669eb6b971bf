// The whole insert (row, maps, indexes, TDEF) under faults: every counted
// operation of the commit fails, is torn or is cut off by a power loss, under
// every choice of what unsynced data survives; after the next open's
// recovery the file is byte for byte either the original or the file of a
// clean insert, and that one passes every check.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "jet/testing/fault_file_system.h"
#include "fixtures.h"
#include "grown_files.h"
#include "insert_support.h"
#include "jet/base/error.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/open_for_update.h"
#include "jet/page/journal.h"
#include "jet/structure/usage_map.h"
#include "jet/testing/memory_file_system.h"
#include "registration_run.h"

namespace lorvanta::jet {
namespace {

using testing::Fault;
using testing::FaultFileSystem;
using testing::MemoryFileSystem;
using testing::registrationRow;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kDb = "/data/dbQOR.mdb";
const std::u16string kPassword = u"CopperLeafStorm";
constexpr double kNow = 46000.5;

struct InsertRun {
  bool threw = false;
  bool uncertain = false;
};

// Through the session's one way in, as the registration opens the file.
InsertRun insertThrough(FaultFileSystem& fs) {
  InsertRun run;
  std::unique_ptr<Database> session;
  try {
    session = openForUpdate(fs, kDb, kPassword);
  } catch (const JetError&) {
    run.threw = true;  // the machine stopped before the insert began
    return run;
  }
  Table table = session->table(u"tblTabel");
  NewRow row = registrationRow(table);
  try {
    insertRow(*session, table, row, kNow);
  } catch (const JetError& e) {
    run.threw = true;
    run.uncertain = std::string(e.what()).find("may not survive a power cut") != std::string::npos;
  }
  return run;
}

// A journal cut off before it could show the file untouched is set aside and
// the whole file checked; found whole, the next open goes ahead.
Bytes recovered(MemoryFileSystem& memory) {
  for (int open = 1; open <= 2; ++open) {
    try {
      std::unique_ptr<Database> session = openForUpdate(memory, kDb, kPassword);
      break;
    } catch (const JetError& e) {
      const std::string what = e.what();
      if (open == 1 && what.find("no valid seal") != std::string::npos &&
          what.find("passes its check") != std::string::npos) {
        continue;
      }
      ADD_FAILURE() << "recovery failed: " << what;
      break;
    }
  }
  return memory.contents(kDb);
}

// `fixture`: a name under fixtures/ or a full path.
void expectAllOrNothingUnderEveryFault(const std::filesystem::path& fixture) {
  SCOPED_TRACE(fixture.string());
  const Bytes original = testing::readBytes(fixture.is_absolute() ? fixture : testing::fixturesDir() / fixture);
  MemoryFileSystem clean;
  clean.put(kDb, original);
  FaultFileSystem counting(clean, Fault::None, 0);
  ASSERT_FALSE(insertThrough(counting).threw);
  const Bytes changed = clean.contents(kDb);
  const int operations = counting.operations();
  ASSERT_GT(operations, 8);
  {
    testing::TargetCopy copy(fixture);
    std::filesystem::remove(copy.database());
    std::ofstream(copy.database(), std::ios::binary).write(reinterpret_cast<const char*>(changed.data()),
                                                           static_cast<std::streamsize>(changed.size()));
    testing::expectFileChecksPass(copy.database(), kPassword);
  }
  int outcomes[2] = {0, 0};
  for (Fault fault : {Fault::Fail, Fault::Tear, Fault::Crash}) {
    for (int k = 1; k <= operations; ++k) {
      for (int policy = 0; policy < 8; ++policy) {
        SCOPED_TRACE(std::string(testing::faultName(fault)) + " at operation " + std::to_string(k) + ", policy " +
                     std::to_string(policy));
        MemoryFileSystem memory;
        memory.put(kDb, original);
        FaultFileSystem fs(memory, fault, k);
        const InsertRun run = insertThrough(fs);
        const bool stopped = fault != Fault::Fail;
        if (!stopped) {
          EXPECT_TRUE(run.threw);
          if (!run.uncertain) {
            EXPECT_TRUE(memory.contents(kDb) == original) << "not restored at once";
          }
        }
        memory.crash([&](const std::filesystem::path& p) { return (policy & (p == kDb ? 1 : 2)) != 0; },
                     (policy & 4) != 0);
        const Bytes after = recovered(memory);
        const bool isChanged = after == changed;
        EXPECT_TRUE(isChanged || after == original) << "neither without the row nor with all of it";
        if (!stopped && !run.uncertain) {
          EXPECT_FALSE(isChanged);
        }
        ++outcomes[isChanged];
      }
    }
  }
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[1], 0);
}

TEST(InsertFaults, ThreeIndexesAndTheAutonumberAllOrNothing) {
  LORVANTA_REQUIRE_FIXTURES();
  expectAllOrNothingUnderEveryFault("tblTabel-autonumber-extra-index.mdb");
}

TEST(InsertFaults, TwoLevelPrimaryKeyAllOrNothing) {
  LORVANTA_REQUIRE_FIXTURES();
  expectAllOrNothingUnderEveryFault("big-multilevel.mdb");
}

// Every page of the commit encoded, in the journal as in the file.
TEST(InsertFaults, EncodedFileAllOrNothing) {
  LORVANTA_REQUIRE_FIXTURES();
  expectAllOrNothingUnderEveryFault("encoded/tblTabel-missing-encoded.mdb");
}

// A commit that turns tblTabel's owned and key maps into reference maps
// (their bitmap pages appended) and lengthens page 1's global map row.
TEST(InsertFaults, PromotingMapsAndLengtheningPageOneAllOrNothing) {
  LORVANTA_REQUIRE_FIXTURES();
  const std::filesystem::path file = testing::grownFile(testing::Grown::PromotingCommit);
  {
    testing::TargetCopy copy(file);
    ASSERT_EQ(testing::ownedMapType(copy.database(), kPassword, u"tblTabel"), 0);
    const std::size_t rowBefore = testing::globalMapRowLength(copy.database());
    ASSERT_EQ(testing::registrationMessages(copy.folder(), kPassword), std::vector<std::string>{"Selesai"});
    ASSERT_EQ(testing::ownedMapType(copy.database(), kPassword, u"tblTabel"), 1) << "the commit promoted no map";
    ASSERT_GT(testing::globalMapRowLength(copy.database()), rowBefore) << "the commit did not lengthen page 1's map";
  }
  expectAllOrNothingUnderEveryFault(file);
}

// A commit that finds page 1 full: the global map becomes a reference map
// over a bitmap page of its own, besides tblTabel's maps being promoted.
TEST(InsertFaults, PromotingTheGlobalMapAllOrNothing) {
  LORVANTA_REQUIRE_FIXTURES();
  const std::filesystem::path file = testing::grownFile(testing::Grown::FullPageOne);
  {
    testing::TargetCopy copy(file);
    testing::expectFileChecksPass(copy.database(), kPassword);
    auto globalType = [&] {
      auto db = Database::open(Pager::open(copy.database(), OpenMode::Read), kPassword);
      return readUsageMap(db->pager(), MapRef{0, format::kGlobalMapPage}, true).type;
    };
    ASSERT_EQ(globalType(), 0);
    ASSERT_EQ(testing::registrationMessages(copy.folder(), kPassword), std::vector<std::string>{"Selesai"});
    ASSERT_EQ(globalType(), 1) << "the commit did not promote the global map";
  }
  expectAllOrNothingUnderEveryFault(file);
}

}  // namespace
}  // namespace lorvanta::jet

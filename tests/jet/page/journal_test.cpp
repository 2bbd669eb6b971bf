#include "jet/page/journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "jet/testing/fault_file_system.h"
#include "jet/base/error.h"
#include "jet/page/pager.h"
#include "jet/testing/memory_file_system.h"

namespace lorvanta::jet {
namespace {

using testing::Fault;
using testing::FaultFileSystem;
using testing::MemoryFileSystem;
using Bytes = std::vector<std::uint8_t>;
using Pages = std::map<std::uint32_t, PageData>;

const std::filesystem::path kDb = "/data/dbQOR.mdb";
const std::filesystem::path kJournal = "/data/dbQOR.mdb-journal";
constexpr std::size_t kPage = format::kPageSize;

PageData page(std::uint8_t fill, std::uint8_t mark) {
  PageData p;
  p.fill(fill);
  p[0] = mark;
  p[kPage - 1] = static_cast<std::uint8_t>(~mark);
  return p;
}

Bytes originalDatabase() {
  Bytes db;
  for (std::uint8_t i = 0; i < 5; ++i) {
    PageData p = page(static_cast<std::uint8_t>(0x10 + i), i);
    db.insert(db.end(), p.begin(), p.end());
  }
  return db;
}

// Three pages changed in place (one of them the last), two appended: what an
// insert that needs a new data page and an index split looks like.
Pages changes() {
  return {{1, page(0xA1, 1)}, {3, page(0xA3, 3)}, {4, page(0xA4, 4)}, {5, page(0xA5, 5)}, {6, page(0xA6, 6)}};
}

Bytes withPages(Bytes db, const Pages& pages) {
  for (const auto& [number, image] : pages) {
    if (db.size() < (number + 1) * kPage) db.resize((number + 1) * kPage);
    std::copy(image.begin(), image.end(), db.begin() + static_cast<std::ptrdiff_t>(number * kPage));
  }
  return db;
}

// One commit as the insert makes it: pages staged and appended in the pager,
// then committed through the journal (which the pager has undo a commit that
// failed).
struct CommitRun {
  bool threw = false;
  bool uncertain = false;
};

CommitRun commitThroughPager(FileSystem& fs, const Pages& pages, const std::function<void()>& beforeCommit = {}) {
  CommitRun run;
  try {
    std::unique_ptr<Pager> pager = Pager::open(fs, kDb, OpenMode::Update);
    pager->begin();
    for (const auto& [number, image] : pages) {
      if (number >= pager->pageCount()) {
        EXPECT_EQ(pager->append(), number);
      }
      pager->stage(number) = image;
    }
    if (beforeCommit) beforeCommit();
    try {
      pager->commit();
    } catch (const JetError&) {
      run.threw = true;
      run.uncertain = pager->commitUnconfirmed();
    }
  } catch (const JetError& error) {
    ADD_FAILURE() << error.what();
  }
  return run;
}

// The next open: either none or all of the pages, every other byte as it
// was, and no journal left.
enum class Outcome { Original, Changed };

// A journal cut off before its seal reached the disk may hold too little to
// show that the file is untouched; it is then set aside, the file as it was.
Outcome recoverAndClassify(MemoryFileSystem& fs, const Bytes& original, const Bytes& changed) {
  try {
    const JournalVerdict verdict = Pager::open(fs, kDb, OpenMode::Update)->journal();
    if (verdict.setAsideNow()) {
      EXPECT_NE(verdict.reason.find("no valid seal"), std::string::npos) << verdict.reason;
      EXPECT_EQ(fs.contents(kDb), original) << "set aside beside a written file";
      fs.remove(verdict.journal);
    }
    EXPECT_EQ(Pager::open(fs, kDb, OpenMode::Update)->journal().outcome, RecoveryOutcome::NoJournal);
  } catch (const JetError& error) {
    ADD_FAILURE() << "recovery failed: " << error.what();
  }
  EXPECT_FALSE(fs.exists(kJournal));
  const Bytes now = fs.contents(kDb);
  if (now == changed) return Outcome::Changed;
  EXPECT_EQ(now, original) << "neither all nor none of the pages";
  return Outcome::Original;
}

int cleanCommitOperations() {
  MemoryFileSystem memory;
  memory.put(kDb, originalDatabase());
  FaultFileSystem fs(memory, Fault::None, 0);
  EXPECT_FALSE(commitThroughPager(fs, changes()).threw);
  return fs.operations();
}

// Which files keep their unsynced changes at the power loss, and whether
// unsynced names survive: all eight combinations.
struct CrashPolicy {
  bool keepDatabase;
  bool keepJournal;
  bool keepNames;
};

std::vector<CrashPolicy> allCrashPolicies() {
  std::vector<CrashPolicy> policies;
  for (int bits = 0; bits < 8; ++bits) policies.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
  return policies;
}

void crash(MemoryFileSystem& fs, const CrashPolicy& policy) {
  fs.crash([&](const std::filesystem::path& path) { return path == kDb ? policy.keepDatabase : policy.keepJournal; },
           policy.keepNames);
}

std::string describe(Fault fault, int k, const CrashPolicy& policy) {
  return std::string(testing::faultName(fault)) + " at operation " + std::to_string(k) +
         ", unsynced kept (db, journal, names): " + std::to_string(policy.keepDatabase) +
         std::to_string(policy.keepJournal) + std::to_string(policy.keepNames);
}

TEST(JournalTest, CommitWritesEveryPageAndLeavesNoJournal) {
  MemoryFileSystem fs;
  fs.put(kDb, originalDatabase());
  EXPECT_FALSE(commitThroughPager(fs, changes()).threw);
  EXPECT_EQ(fs.contents(kDb), withPages(originalDatabase(), changes()));
  EXPECT_FALSE(fs.exists(kJournal));
}

// Every operation of a commit failed, torn, or cut off by a crash; then a power
// loss under each policy; then the next open: all pages or none. A commit that
// returned must have all, one that failed none (and must have put the
// original bytes back at once, before any reopen), unless it said uncertain.
TEST(JournalTest, EveryFaultAtEveryOperationRecoversToAllOrNone) {
  const Bytes original = originalDatabase();
  const Bytes changed = withPages(original, changes());
  const int operations = cleanCommitOperations();
  // create, header, 3 + 2 records, sync, 2 seals, sync, folder sync, 5 pages, sync, delete, folder sync
  ASSERT_EQ(operations, 20);
  int seen[2] = {0, 0};
  for (Fault fault : {Fault::Fail, Fault::Tear, Fault::Crash}) {
    for (int k = 1; k <= operations + 1; ++k) {
      for (const CrashPolicy& policy : allCrashPolicies()) {
        SCOPED_TRACE(describe(fault, k, policy));
        MemoryFileSystem memory;
        memory.put(kDb, original);
        FaultFileSystem fs(memory, fault, k);
        const CommitRun run = commitThroughPager(fs, changes());
        const bool stopped = fault != Fault::Fail && k <= operations;
        if (!stopped) {
          EXPECT_EQ(run.threw, k <= operations);
          if (run.threw && !run.uncertain) {
            EXPECT_EQ(memory.contents(kDb), original);
          }
        }
        crash(memory, policy);
        const Outcome outcome = recoverAndClassify(memory, original, changed);
        ++seen[outcome == Outcome::Changed];
        if (!stopped && !run.uncertain) {
          EXPECT_EQ(outcome, run.threw ? Outcome::Original : Outcome::Changed);
        }
      }
    }
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

// A crash in the middle of the database writes leaves a hot journal.
void leaveHotJournal(MemoryFileSystem& memory) {
  memory.put(kDb, originalDatabase());
  const int firstDatabaseWrite = 13;  // after create, header, 3 + 2 records, sync, 2 seals, sync, folder sync
  FaultFileSystem fs(memory, Fault::Crash, firstDatabaseWrite + 2);
  commitThroughPager(fs, changes());
  memory.crash([](const std::filesystem::path&) { return true; }, true);
}

TEST(JournalTest, HotJournalIsRolledBackOnOpen) {
  MemoryFileSystem fs;
  leaveHotJournal(fs);
  ASSERT_TRUE(fs.exists(kJournal));
  ASSERT_NE(fs.contents(kDb), originalDatabase());
  EXPECT_EQ(Pager::open(fs, kDb, OpenMode::Update)->journal().outcome, RecoveryOutcome::RolledBack);
  EXPECT_EQ(fs.contents(kDb), originalDatabase());
  EXPECT_FALSE(fs.exists(kJournal));
}

// A read never takes a half-written file for a whole one: where the file may
// be written, the read mode rolls the hot journal back as an update would,
// and still writes nothing of its own.
TEST(JournalTest, TheReadModeRollsBackAHotJournalAndRefusesWrites) {
  MemoryFileSystem fs;
  leaveHotJournal(fs);
  ASSERT_NE(fs.contents(kDb), originalDatabase());
  std::unique_ptr<Pager> pager = Pager::open(fs, kDb, OpenMode::Read);
  EXPECT_EQ(pager->journal().outcome, RecoveryOutcome::RolledBack);
  EXPECT_EQ(pager->journal().journal.host, kJournal);
  EXPECT_EQ(fs.contents(kDb), originalDatabase());
  EXPECT_FALSE(fs.exists(kJournal));
  EXPECT_EQ(pager->writeRefusal(), "Cannot update. Database or object is read-only.");
  EXPECT_THROW(pager->begin(), JetError);
}

// The journals of the previous version (JETJRNL2) took their digests a byte
// at a time, FNV-1a then a finaliser; one left by a crash is still rolled
// back. Rebuilt here from the current journal with its own CRC-32, bit by
// bit, so the checksums are also shown to be the usual CRC-32.
std::uint32_t bitwiseCrc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

std::uint64_t byteWiseDigest(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

void putLe(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getLe32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

constexpr std::size_t kRewrittenRecord = 4 + kPage + 64 + 4, kAppendedRecord = 4 + 64 + 4;
constexpr std::size_t kRecordsEnd = 1024 + 3 * kRewrittenRecord + 2 * kAppendedRecord;

// The journal as the previous versions wrote it: its records right after the
// header, no seal.
Bytes inPreviousFormat(const Bytes& current, char version) {
  Bytes old(64 + kRecordsEnd - 1024);
  if (current.size() < kRecordsEnd) return old;
  std::memcpy(old.data(), current.data(), 64);
  std::memcpy(old.data() + 64, current.data() + 1024, kRecordsEnd - 1024);
  old[7] = static_cast<std::uint8_t>(version);
  putLe(&old[60], bitwiseCrc32(0, old.data(), 60), 4);
  return old;
}

TEST(JournalTest, JournalOfThePreviousVersionsIsRolledBack) {
  MemoryFileSystem fs;
  leaveHotJournal(fs);
  const Bytes current = fs.contents(kJournal);
  ASSERT_EQ(std::string(current.begin(), current.begin() + 8), "JETJRNL4");
  ASSERT_EQ(current.size(), kRecordsEnd + 32);
  // The checksums are CRC-32 as it is everywhere: the header's, each record's, the seal's.
  ASSERT_EQ(getLe32(&current[60]), bitwiseCrc32(0, current.data(), 60));
  for (std::size_t seal : {std::size_t{512}, kRecordsEnd}) {
    EXPECT_EQ(std::string(current.begin() + seal, current.begin() + seal + 8), "JRNLSEAL");
    EXPECT_EQ(getLe32(&current[seal + 28]), bitwiseCrc32(0, &current[seal], 28));
  }
  const std::uint8_t* salt = &current[20];
  const Bytes original = originalDatabase();
  const Pages next = changes();

  // JETJRNL2 took its digests a byte at a time, FNV-1a then a finaliser.
  Bytes second = inPreviousFormat(current, '2');
  putLe(&second[40], byteWiseDigest(original.data(), kPage), 8);
  putLe(&second[60], bitwiseCrc32(0, second.data(), 60), 4);
  auto reseal = [&](std::size_t at, std::size_t size, std::size_t digestsAt) {
    const std::uint32_t number = getLe32(&second[at]);
    const std::uint32_t crc = bitwiseCrc32(bitwiseCrc32(0, salt, 4), &second[at], size - 4);
    ASSERT_EQ(getLe32(&second[at + size - 4]), crc) << "record of page " << number;
    for (std::size_t s = 0; s < kPage / 512; ++s) {
      putLe(&second[at + digestsAt + 8 * s], byteWiseDigest(next.at(number).data() + 512 * s, 512), 8);
    }
    putLe(&second[at + size - 4], bitwiseCrc32(bitwiseCrc32(0, salt, 4), &second[at], size - 4), 4);
  };
  for (std::size_t i = 0; i < 3; ++i) reseal(64 + i * kRewrittenRecord, kRewrittenRecord, 4 + kPage);
  for (std::size_t i = 0; i < 2; ++i) reseal(64 + 3 * kRewrittenRecord + i * kAppendedRecord, kAppendedRecord, 4);

  for (const Bytes& journal : {inPreviousFormat(current, '3'), second}) {
    SCOPED_TRACE(std::string(journal.begin(), journal.begin() + 8));
    MemoryFileSystem again;
    leaveHotJournal(again);
    again.put(kJournal, journal);
    EXPECT_EQ(Pager::open(again, kDb, OpenMode::Update)->journal().outcome, RecoveryOutcome::RolledBack);
    EXPECT_EQ(again.contents(kDb), original);
    EXPECT_FALSE(again.exists(kJournal));
  }
}

// Recovery itself can be cut off anywhere; the journal stays until the
// database is restored on disk, so the open after that finishes the job.
TEST(JournalTest, CrashDuringRecoveryIsRecoveredByTheNextOpen) {
  const Bytes original = originalDatabase();
  for (int k = 1; k <= 7; ++k) {  // 3 pages, truncate, sync, delete, folder sync
    for (const CrashPolicy& policy : allCrashPolicies()) {
      SCOPED_TRACE(describe(Fault::Crash, k, policy));
      MemoryFileSystem memory;
      leaveHotJournal(memory);
      FaultFileSystem fs(memory, Fault::Crash, k);
      try {
        Pager::open(fs, kDb, OpenMode::Update);
      } catch (const JetError&) {
      }
      crash(memory, policy);
      EXPECT_EQ(recoverAndClassify(memory, original, withPages(original, changes())), Outcome::Original);
    }
  }
}

Bytes validJournal() {
  MemoryFileSystem memory;
  leaveHotJournal(memory);
  return memory.contents(kJournal);
}

void putHeader(Bytes& j, std::size_t at, std::uint64_t value, int bytes) {
  putLe(&j[at], value, bytes);
  putLe(&j[60], bitwiseCrc32(0, j.data(), 60), 4);
}

// A journal without its seal is deleted only where it shows the database
// untouched: an intact header and every whole record's page as it was
// before; else (too short to show it, or beside a written page) it is set
// aside. A sealed one that fails any check is
// complete but damaged: it cannot say what to undo, so it is set aside and
// nothing is written, whatever state the commit left the file in (here, two
// of its five pages written). So is a journal of the previous format, which
// has no seal, that fails its checks.
TEST(JournalTest, EachJournalIsJudgedCompleteOrCutOff) {
  const Bytes journal = validJournal();
  ASSERT_EQ(journal.size(), kRecordsEnd + 32);
  // Unsealed: set aside beside the untouched file; UnsealedTorn: beside the
  // file with two of the commit's pages written.
  enum Expect { Deleted, Unsealed, UnsealedTorn, SetAside, RolledBack };
  struct Case {
    const char* what;
    Expect expect;
    std::function<void(Bytes&)> make;
  };
  auto flip = [](std::size_t at, std::uint8_t bits) { return [=](Bytes& j) { j[at] ^= bits; }; };
  // Both seals of an earlier journal (another salt), as a crash can expose them.
  const auto staleSeals = [](Bytes& j) {
    for (std::size_t at : {std::size_t{512}, j.size() - 32}) {
      putLe(&j[at + 8], 0x12345678, 4);
      putLe(&j[at + 28], bitwiseCrc32(0, &j[at], 28), 4);
    }
  };
  const std::size_t firstPageNumber = 1024, lastRecord = kRecordsEnd - kAppendedRecord;
  const std::vector<Case> cases = {
      {"empty", Unsealed, [](Bytes& j) { j.clear(); }},
      {"40 bytes", Unsealed, [](Bytes& j) { j.resize(40); }},
      {"header only", Unsealed, [](Bytes& j) { j.resize(64); }},
      {"cut inside the first record before the sync", Unsealed,
       [](Bytes& j) { j.resize(1024 + kPage / 2); std::fill_n(j.begin() + 512, 32, 0); }},
      {"one whole record, no seal yet", Deleted,
       [](Bytes& j) { j.resize(1024 + kRewrittenRecord + 100); std::fill_n(j.begin() + 512, 32, 0); }},
      {"every record, no seal yet", Deleted, [](Bytes& j) { j.resize(kRecordsEnd); std::fill_n(j.begin() + 512, 32, 0); }},
      {"the first seal half written, the second not", Deleted,
       [](Bytes& j) { j.resize(kRecordsEnd); std::fill_n(j.begin() + 528, 16, 0); }},
      {"seals of an earlier journal (another salt)", Deleted, staleSeals},
      {"both seals zeroed, pages written", UnsealedTorn,
       [](Bytes& j) { std::fill_n(j.begin() + 512, 32, 0); std::fill(j.end() - 32, j.end(), 0); }},
      {"both seals flipped, pages written", UnsealedTorn, [](Bytes& j) { j[512 + 9] ^= 1; j[j.size() - 20] ^= 1; }},
      {"seals of an earlier journal, pages written", UnsealedTorn, staleSeals},
      {"cut below the first seal, pages written", UnsealedTorn, [](Bytes& j) { j.resize(540); }},
      {"a whole record's checksum, no seal", Unsealed,
       [](Bytes& j) { j.resize(kRecordsEnd); std::fill_n(j.begin() + 512, 32, 0); j[1024 + 200] ^= 1; }},
      {"only the first seal intact", RolledBack, [](Bytes& j) { j.resize(kRecordsEnd + 16); }},
      {"only the last seal intact", RolledBack, flip(512 + 3, 1)},
      {"a page image's checksum", SetAside, flip(1024 + 4 + 100, 0x40)},
      {"100 bytes cut off", SetAside, [](Bytes& j) { j.resize(j.size() - 100); }},
      {"the last 4 KiB zeroed", SetAside, [](Bytes& j) { std::fill(j.end() - 4096, j.end(), 0); }},
      {"a byte more", SetAside, [](Bytes& j) { j.push_back(0); }},
      {"zeros where the records were", SetAside, [](Bytes& j) { std::fill(j.begin() + 1024, j.end(), 0); }},
      {"a byte of the header flipped", SetAside, flip(20, 1)},
      {"the magic flipped", SetAside, flip(0, 1)},
      {"a huge count (524,287 pages)", SetAside, [](Bytes& j) { putHeader(j, 12, 524287, 4); }},
      {"a page outside the file",  SetAside,
       [=](Bytes& j) {
         putLe(&j[firstPageNumber], 99, 4);
         putLe(&j[firstPageNumber + kRewrittenRecord - 4],
               bitwiseCrc32(bitwiseCrc32(0, &j[20], 4), &j[firstPageNumber], kRewrittenRecord - 4), 4);
       }},
      {"the new length below the old", SetAside, [](Bytes& j) { putHeader(j, 32, 4 * kPage, 8); }},
      {"an appended page's digest", SetAside, flip(lastRecord + 10, 1)},
      {"previous format, cut before its end", SetAside,
       [](Bytes& j) { j = inPreviousFormat(j, '3'); j.resize(j.size() - 100); }},
      {"previous format, a byte flipped", SetAside, [](Bytes& j) { j = inPreviousFormat(j, '3'); j[300] ^= 1; }},
      {"previous format, its header cut", SetAside, [](Bytes& j) { j = inPreviousFormat(j, '3'); j.resize(40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = journal;
    c.make(damaged);
    MemoryFileSystem fs;
    // A journal cut off before its sync finds the file untouched; any other,
    // the file as the interrupted commit left it.
    leaveHotJournal(fs);
    if (c.expect == Deleted || c.expect == Unsealed) fs.put(kDb, originalDatabase());
    const Bytes before = fs.contents(kDb);
    fs.put(kJournal, damaged);
    auto db = fs.openWritable(kDb);
    const Recovery recovery = judgeJournal(fs, kDb, *db);
    EXPECT_FALSE(fs.exists(kJournal));
    switch (c.expect) {
      case Deleted:
        EXPECT_EQ(recovery.outcome, RecoveryOutcome::Discarded);
        EXPECT_EQ(fs.contents(kDb), before);
        break;
      case RolledBack:
        EXPECT_EQ(recovery.outcome, RecoveryOutcome::RolledBack);
        EXPECT_EQ(fs.contents(kDb), originalDatabase());
        break;
      case Unsealed:
      case UnsealedTorn:
      case SetAside:
        EXPECT_EQ(recovery.outcome, RecoveryOutcome::SetAside) << recovery.refusal;
        EXPECT_TRUE(fs.contents(kDb) == before) << "the file was written";
        EXPECT_EQ(recovery.setAside, "/data/dbQOR.mdb-journal-not-applied");
        EXPECT_TRUE(fs.contents(recovery.setAside) == damaged);
        EXPECT_NE(recovery.refusal.find("saved as '/data/dbQOR.mdb-journal-not-applied'"), std::string::npos)
            << recovery.refusal;
        EXPECT_NE(recovery.refusal.find(c.expect != SetAside                       ? "no valid seal"
                                        : std::string(c.what).starts_with("previous") ? "earlier version"
                                                                                      : "complete but damaged"),
                  std::string::npos)
            << recovery.refusal;
        EXPECT_EQ(setAsideJournals(fs, kDb), std::vector<std::filesystem::path>{recovery.setAside});
        break;
    }
  }
}

// The state a commit killed at operation k leaves on disk, its journal beside it.
void leaveJournalAt(MemoryFileSystem& memory, int k) {
  memory.put(kDb, originalDatabase());
  FaultFileSystem fs(memory, Fault::Crash, k);
  commitThroughPager(fs, changes());
  memory.crash([](const std::filesystem::path&) { return true; }, true);
}

constexpr int kJournalDelete = 19;  // every page written and synced, the journal not yet deleted

const std::filesystem::path kSetAside = "/data/dbQOR.mdb-journal-not-applied";

// After the interrupted commit the file was changed by someone else: rolling
// back would destroy that change, so nothing is written, the journal is kept
// under another name and the open is refused, saying why and where it is.
TEST(JournalTest, FileChangedSinceTheInterruptedCommitIsLeftAsItIs) {
  struct Case {
    const char* what;
    int crashAt;
    std::function<void(Bytes&)> change;
    const char* mentions;
  };
  auto poke = [](std::size_t page, std::size_t at) {
    return [=](Bytes& db) { db[page * kPage + at] ^= 0x5A; };
  };
  const std::vector<Case> cases = {
      {"a page the commit wrote, rewritten", kJournalDelete, poke(3, 700), "page 3 holds neither"},
      {"a page the commit had not reached yet, rewritten", 15, poke(4, 4000), "page 4 holds neither"},
      {"the header page changed", kJournalDelete, poke(0, 50), "header"},
      {"the file lengthened", kJournalDelete, [](Bytes& db) { db.resize(db.size() + kPage, 7); }, "longer"},
      {"the file lengthened by a page of zeros", kJournalDelete, [](Bytes& db) { db.resize(db.size() + kPage); },
       "longer"},
      {"the file cut shorter than before the commit", 15, [](Bytes& db) { db.resize(4 * kPage); }, "shorter"},
      {"an appended page rewritten", kJournalDelete, poke(6, 10), "page 6, past the file's end"},
      {"replaced by an older copy", kJournalDelete,
       [](Bytes& db) {
         Bytes older = originalDatabase();
         older[1 * kPage + 9] ^= 1;
         db = older;
       },
       "page 1 holds neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    leaveJournalAt(fs, c.crashAt);
    const Bytes journal = fs.contents(kJournal);
    ASSERT_FALSE(journal.empty());
    Bytes changed = fs.contents(kDb);
    c.change(changed);
    fs.put(kDb, changed);
    try {
      auto db = fs.openWritable(kDb);
      recoverJournal(fs, kDb, *db);
      ADD_FAILURE() << "rolled back";
    } catch (const JetError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("changed after an update of it was interrupted"), std::string::npos) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      EXPECT_NE(what.find("saved as '" + kSetAside.string() + "'"), std::string::npos) << what;
    }
    EXPECT_EQ(fs.contents(kDb), changed) << "the file was written";
    EXPECT_FALSE(fs.exists(kJournal));
    EXPECT_EQ(fs.contents(kSetAside), journal);
  }
}

// A second journal set aside does not replace the first.
TEST(JournalTest, JournalsSetAsideKeepTheirOwnNames) {
  MemoryFileSystem fs;
  for (int round = 1; round <= 2; ++round) {
    leaveJournalAt(fs, kJournalDelete);
    Bytes db = fs.contents(kDb);
    db.resize(db.size() + kPage, 1);
    fs.put(kDb, db);
    auto file = fs.openWritable(kDb);
    EXPECT_THROW(recoverJournal(fs, kDb, *file), JetError);
  }
  EXPECT_TRUE(fs.exists(kSetAside));
  EXPECT_TRUE(fs.exists("/data/dbQOR.mdb-journal-not-applied-2"));

  // Every name of the form is found whatever is missing below it, and a
  // new one goes past the highest.
  const std::string stem = "/data/dbQOR.mdb-journal-not-applied";
  fs.remove(kSetAside);
  fs.put(stem + "-17", {1});
  fs.put(stem + "-x", {1});
  fs.put(stem + "-", {1});
  leaveJournalAt(fs, kJournalDelete);
  Bytes db = fs.contents(kDb);
  db.resize(db.size() + kPage, 1);
  fs.put(kDb, db);
  auto file = fs.openWritable(kDb);
  EXPECT_THROW(recoverJournal(fs, kDb, *file), JetError);
  const std::string huge = stem + "-" + std::string(30, '9');
  fs.put(huge, {1});
  EXPECT_EQ(setAsideJournals(fs, kDb),
            (std::vector<std::filesystem::path>{stem + "-2", stem + "-17", stem + "-18", huge}));
}

// What a crash itself leaves is rolled back: pages torn at a sector, a file
// cut in the middle of the appended pages, a hole of zeros where an appended
// page did not reach the disk.
TEST(JournalTest, WhatTheCommitItselfLeftIsRolledBack) {
  const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> cases = {
      {"page torn at a sector",
       [](Bytes& db) { std::copy_n(originalDatabase().begin() + 3 * kPage + 1024, 512, db.begin() + 3 * kPage + 1024); }},
      {"cut after the first appended page", [](Bytes& db) { db.resize(6 * kPage); }},
      {"cut inside an appended page", [](Bytes& db) { db.resize(6 * kPage + 1536); }},
      {"an appended page still zeros", [](Bytes& db) { std::fill_n(db.begin() + 5 * kPage, kPage, 0); }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    MemoryFileSystem fs;
    leaveJournalAt(fs, kJournalDelete);
    Bytes db = fs.contents(kDb);
    change(db);
    fs.put(kDb, db);
    EXPECT_EQ(Pager::open(fs, kDb, OpenMode::Update)->journal().outcome, RecoveryOutcome::RolledBack);
    EXPECT_EQ(fs.contents(kDb), originalDatabase());
    EXPECT_FALSE(fs.exists(kJournal));
  }
}

// A journal left by an interrupted write must be recovered before anything
// new is written over it.
TEST(JournalTest, CommitRefusesWhileAJournalIsLeftAndChangesNothing) {
  MemoryFileSystem fs;
  fs.put(kDb, originalDatabase());
  const Bytes journal = validJournal();
  EXPECT_TRUE(commitThroughPager(fs, changes(), [&] { fs.put(kJournal, journal); }).threw);
  EXPECT_EQ(fs.contents(kDb), originalDatabase());
  EXPECT_EQ(fs.contents(kJournal), journal);
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// On a copy of a real database, with real files and fsyncs: a commit cut off
// at any operation before its last leaves, after the next open, the file byte
// for byte as it was.
TEST(JournalTest, InterruptedCommitLeavesRealFixtureByteForByteIdentical) {
  const char* shared = std::getenv("LORVANTA_SHARED_DIR");
  const std::filesystem::path fixture =
      std::filesystem::path(shared ? shared : "") / "fixtures" / "tblTabel-missing.mdb";
  if (!shared || !std::filesystem::exists(fixture)) GTEST_SKIP() << "no " << fixture;
  const Bytes original = readFile(fixture);
  const auto pageCount = static_cast<std::uint32_t>(original.size() / kPage);
  const Pages pages = {{1, page(0xEE, 1)}, {pageCount - 1, page(0xEF, 2)}, {pageCount, page(0xF0, 3)}};

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("journal_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path copy = dir / "dbQOR.mdb";
  auto freshCopy = [&] {
    std::filesystem::copy_file(fixture, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  };
  PosixFileSystem posix;
  auto commitCopy = [&](Fault fault, int k) {
    FaultFileSystem fs(posix, fault, k);
    CommitRun run;
    try {
      std::unique_ptr<Pager> pager = Pager::open(fs, copy, OpenMode::Update);
      pager->begin();
      pager->stage(1) = pages.at(1);
      pager->stage(pageCount - 1) = pages.at(pageCount - 1);
      pager->stage(pager->append()) = pages.at(pageCount);
      pager->commit();
    } catch (const JetError&) {
      run.threw = true;
    }
    return std::make_pair(run, fs.operations());
  };

  freshCopy();
  const auto [clean, operations] = commitCopy(Fault::None, 0);
  ASSERT_FALSE(clean.threw);
  EXPECT_EQ(readFile(copy), withPages(original, pages));
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("crash at operation " + std::to_string(k));
    freshCopy();
    commitCopy(Fault::Crash, k);
    // Cut off before a whole record reached it, the journal shows nothing and is set aside.
    const JournalVerdict verdict = Pager::open(posix, copy, OpenMode::Update)->journal();
    if (verdict.setAsideNow()) {
      EXPECT_NE(verdict.reason.find("no valid seal"), std::string::npos) << verdict.reason;
      std::filesystem::remove(verdict.journal.host);
    }
    EXPECT_FALSE(std::filesystem::exists(journalPathFor(copy)));
    // The last operation is the folder sync after the journal was deleted.
    EXPECT_EQ(readFile(copy), k < operations ? original : withPages(original, pages));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lorvanta::jet

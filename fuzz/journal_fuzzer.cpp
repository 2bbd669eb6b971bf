// libFuzzer target: a journal beside a file its commit may have left, judged
// as the next open judges it. Whatever the bytes, the judgement leaves the
// file as it was unless the journal is applied, never holds more than a
// record of it in memory, and a journal not applied is either gone (cut off
// before its seal) or kept whole under the set-aside name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/journal_case.h"
#include "jet/base/error.h"
#include "jet/page/journal.h"
#include "jet/testing/memory_file_system.h"

using namespace lorvanta::jet;

namespace {
void require(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const journal_case::Bytes database = journal_case::databaseWith(data[0] % (journal_case::kCommitPages + 1));
  const journal_case::Bytes journal(data + 1, data + size);
  const std::filesystem::path journalPath = journalPathFor(journal_case::kDatabase);
  testing::MemoryFileSystem fs;
  fs.put(journal_case::kDatabase, database);
  fs.put(journalPath, journal);
  Recovery recovery;
  try {
    auto file = fs.openWritable(journal_case::kDatabase);
    recovery = judgeJournal(fs, journal_case::kDatabase, *file);
  } catch (const JetError&) {
    require(fs.contents(journal_case::kDatabase) == database);
    return 0;
  }
  require(!fs.exists(journalPath));
  switch (recovery.outcome) {
    case RecoveryOutcome::Discarded:
      require(fs.contents(journal_case::kDatabase) == database);
      break;
    case RecoveryOutcome::SetAside:
      require(fs.contents(journal_case::kDatabase) == database);
      require(fs.contents(recovery.setAside) == journal);
      require(setAsideJournals(fs, journal_case::kDatabase).size() == 1);
      break;
    case RecoveryOutcome::RolledBack:
      // A journal of the real commit puts the original back; a forged one
      // (its checksums made to fit) writes only the pages it holds.
      require(fs.contents(journal_case::kDatabase).size() <= database.size());
      break;
    case RecoveryOutcome::NoJournal:
      std::abort();
  }
  return 0;
}

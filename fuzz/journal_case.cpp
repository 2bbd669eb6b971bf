/*
 * Builds an eight-page file and a fixed five-page commit over it, and collects the journals the
 * real pager leaves when that commit is stopped partway. realJournals repeats the commit on a
 * fresh in-memory file system, stopping it one operation later each round, and compares the
 * surviving file with databaseWith to learn how many page writes reached it. Page contents are
 * computed from a seed, so each state can be rebuilt for that comparison.
 */
#include "fuzz/journal_case.h"

#include "jet/base/error.h"
#include "jet/page/journal.h"
#include "jet/page/pager.h"
#include "jet/testing/fault_file_system.h"
#include "jet/testing/memory_file_system.h"

namespace lorvanta::jet::journal_case {
namespace {

constexpr std::size_t kPage = format::kPageSize;

// The i >> 9 term sets apart 512-byte blocks that i * 7 alone would repeat: with seed 3, byte 0 is
// 93 and byte 512 is 94.
PageData filled(std::uint8_t seed) {
  PageData page;
  for (std::size_t i = 0; i < kPage; ++i) page[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 9));
  return page;
}

void put(Bytes& file, std::uint32_t number, const PageData& page) {
  if (file.size() < (number + 1) * kPage) file.resize((number + 1) * kPage);
  std::copy(page.begin(), page.end(), file.begin() + static_cast<std::ptrdiff_t>(number * kPage));
}

}  // namespace

Bytes originalDatabase() {
  Bytes file;
  for (std::uint32_t i = 0; i < 8; ++i) put(file, i, filled(static_cast<std::uint8_t>(i)));
  return file;
}

std::map<std::uint32_t, PageData> commitPages() {
  return {{0, filled(100)}, {3, filled(103)}, {7, filled(107)}, {8, filled(108)}, {9, filled(109)}};
}

Bytes databaseWith(std::size_t written) {
  Bytes file = originalDatabase();
  for (const auto& [number, page] : commitPages()) {
    // Tested before the decrement, so 0 writes nothing and 2 replaces only pages 0 and 3; 5 or
    // more applies the whole commit.
    if (written-- == 0) break;
    put(file, number, page);
  }
  return file;
}

std::vector<std::pair<std::string, Bytes>> realJournals() {
  std::vector<std::pair<std::string, Bytes>> journals;
  const std::filesystem::path journalPath = journalPathFor(kDatabase);
  for (int at = 1;; ++at) {
    testing::MemoryFileSystem memory;
    memory.put(kDatabase, originalDatabase());
    testing::FaultFileSystem fs(memory, testing::Fault::Crash, at);
    try {
      std::unique_ptr<Pager> pager = Pager::open(fs, kDatabase, OpenMode::Update);
      pager->begin();
      for (const auto& [number, page] : commitPages()) {
        // Pages 8 and 9 lie past the end; in ascending order, one append makes room for each
        // before it is staged.
        if (number >= pager->pageCount()) pager->append();
        pager->stage(number) = page;
      }
      pager->commit();
      break;  // the commit got past its last operation
    } catch (const JetError&) {
    }
    // Every unsynced byte kept: the journal as far as it was written.
    memory.crash([](const std::filesystem::path&) { return true; }, true);
    if (!memory.exists(journalPath)) continue;
    const Bytes database = memory.contents(kDatabase);
    // The search stops at the first matching prefix; 5 is what remains when 0 to 4 do not match.
    std::size_t written = 0;
    while (written < kCommitPages && databaseWith(written) != database) ++written;
    Bytes input{static_cast<std::uint8_t>(written)};
    const Bytes journal = memory.contents(journalPath);
    input.insert(input.end(), journal.begin(), journal.end());
    journals.emplace_back("journal-stopped-at-" + std::to_string(at), std::move(input));
  }
  return journals;
}

}  // namespace lorvanta::jet::journal_case

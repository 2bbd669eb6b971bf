/*
 * Drives a pager over in-memory files to pin down its caching, its transactions and its state
 * after a failure. Changes run from begin through stage or append to commit, which hands old and
 * new pages to the journal, writes the file and then clears the journal; rollback drops them
 * instead. The journal used here only takes notes and is shared with the test, which reads them
 * after the commit.
 */
#include "jet/page/pager.h"

#include <gtest/gtest.h>

#include "jet/testing/fault_file_system.h"
#include "jet/base/error.h"
#include "jet/testing/memory_file_system.h"

namespace lorvanta::jet {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPage = format::kPageSize;

// Page i starts with i + 1 and is zero elsewhere, so a page read from the wrong place shows in its
// first byte.
Bytes pages(std::size_t n) {
  Bytes b(n * kPage);
  for (std::size_t i = 0; i < n; ++i) b[i * kPage] = static_cast<std::uint8_t>(i + 1);
  return b;
}

struct RecordingJournal : Journal {
  std::uint64_t size = 0, newSize = 0;
  std::vector<std::uint32_t> saved, written;
  std::uint8_t headerMark = 0;
  bool cleared = false;
  bool failClear = false;
  void save(const PendingCommit& commit) override {
    size = commit.originalFileSize;
    newSize = commit.newFileSize;
    for (const auto& [page, data] : commit.originals) saved.push_back(page);
    for (const auto& [page, data] : commit.images) written.push_back(page);
    headerMark = (*commit.header)[0];
  }
  void clear() override {
    // Throws before cleared is set, so the flag tells a finished delete from a failed one.
    if (failClear) throwError(ErrorKind::Io, "Cannot delete the journal.");
    cleared = true;
  }
  void undo(RandomAccessFile&) override {}
};

TEST(Pager, ReadsCountedCachedAndBoundsChecked) {
  Pager pager(std::make_unique<InMemoryFile>(pages(3)));
  EXPECT_EQ(pager.pageCount(), 3u);
  EXPECT_EQ((*pager.page(2))[0], 3);
  EXPECT_EQ((*pager.page(2))[0], 3);
  // Both calls count as fetches, but the second is answered from the cache and reads nothing.
  EXPECT_EQ(pager.counters().pageFetches, 2u);
  EXPECT_EQ(pager.counters().pagesRead, 1u);
  try {
    pager.page(3);
    ADD_FAILURE();
  } catch (const JetError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
    EXPECT_NE(std::string(e.what()).find("beyond the end of the file (3 pages)"), std::string::npos);
  }
}

TEST(Pager, StagedPagesAreSeenAndWrittenOnlyAtCommit) {
  auto file = std::make_unique<InMemoryFile>(pages(2));
  // Taken before the move; the pager then owns the file, so raw must not be used once the pager is
  // gone.
  InMemoryFile* raw = file.get();
  auto journal = std::make_shared<RecordingJournal>();
  Pager pager(std::move(file), [journal] { return journal; });
  EXPECT_THROW(pager.stage(1), JetError);  // outside a transaction
  pager.begin();
  pager.stage(1)[0] = 0x42;
  std::uint32_t added = pager.append();
  EXPECT_EQ(added, 2u);
  EXPECT_EQ((*pager.page(1))[0], 0x42);
  EXPECT_EQ(raw->bytes()[kPage], 2) << "nothing reaches the file before commit";
  pager.commit();
  EXPECT_EQ(journal->size, 2 * kPage);
  EXPECT_EQ(journal->newSize, 3 * kPage);
  // The appended page 2 has no earlier content, so it is written but not saved as an original.
  EXPECT_EQ(journal->saved, std::vector<std::uint32_t>{1});
  EXPECT_EQ(journal->written, (std::vector<std::uint32_t>{1, 2}));
  // Page 0 was not staged, yet the commit still carries the header page, whose first byte is 1
  // from pages().
  EXPECT_EQ(journal->headerMark, 1);
  EXPECT_TRUE(journal->cleared);
  EXPECT_EQ(raw->bytes().size(), 3 * kPage);
  EXPECT_EQ(raw->bytes()[kPage], 0x42);
  EXPECT_EQ(pager.counters().pagesWritten, 2u);
}

// The locks are taken where the file is opened (Pager::open), not here.
TEST(Pager, RollbackDropsEverything) {
  auto file = std::make_unique<InMemoryFile>(pages(2));
  Pager pager(std::move(file));
  pager.begin();
  pager.stage(0)[5] = 9;
  pager.append();
  pager.rollback();
  EXPECT_EQ(pager.pageCount(), 2u);
  EXPECT_EQ((*pager.page(0))[5], 0);
}

// Once the file is being written, a failure leaves it old, new or mixed until
// the journal is applied: the pager then answers nothing until it is reopened.
TEST(Pager, AFailedWriteOrJournalDeleteLeavesThePagerUnusable) {
  for (bool failAtClear : {false, true}) {
    SCOPED_TRACE(failAtClear ? "journal delete fails" : "second write fails");
    testing::MemoryFileSystem folder;
    // Without failAtClear the second write is torn; with it no write fails and the journal's clear
    // throws instead.
    testing::FaultFileSystem faults(folder, failAtClear ? testing::Fault::None : testing::Fault::Tear, 2);
    auto journal = std::make_shared<RecordingJournal>();
    journal->failClear = failAtClear;
    Pager pager(faults.wrap(std::make_unique<InMemoryFile>(pages(3))), [journal] { return journal; });
    pager.begin();
    pager.stage(0)[1] = 1;
    pager.stage(2)[1] = 1;
    EXPECT_THROW(pager.commit(), JetError);
    EXPECT_EQ(journal->saved.size(), 2u);
    EXPECT_FALSE(journal->cleared);
    // Rollback is accepted after the failed commit but does not revive the pager: even page 1,
    // which was never staged, is refused.
    pager.rollback();
    EXPECT_THROW(pager.page(1), JetError);
    EXPECT_THROW(pager.begin(), JetError);
  }
}

TEST(Pager, RefusesFilesThatAreNoWholeNumberOfPages) {
  EXPECT_THROW(Pager(std::make_unique<InMemoryFile>(Bytes{})), JetError);
  EXPECT_THROW(Pager(std::make_unique<InMemoryFile>(Bytes(kPage + 1))), JetError);
}

}  // namespace
}  // namespace lorvanta::jet

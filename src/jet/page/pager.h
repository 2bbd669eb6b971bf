// The pager: how everything above the page layer reads and changes an open
// database's pages.
// Reads pages with bounds checks and counts them; keeps a bounded cache.
//
// Write side (used by the insert), on a file opened under its locks
// (openForUpdate): begin() starts a transaction, stage() and
// append() give writable copies that page() then returns, and commit() makes
// them durable in one step through a Journal (original pages saved and synced
// before the database is touched, then pages written, file synced, journal
// cleared). Without a journal commit() refuses: nothing is ever written
// non-atomically. rollback() drops the staged pages. Only the pager writes
// the file: when a commit fails once the file is being written, the pager
// has its journal put the old pages back, and is unusable from then on (the
// file holds the old pages, the new ones or a mix until the journal is
// applied, and nothing read from it before can be trusted); the database
// must be opened again.
//
// An encoded file (page_encoding.h) is decoded here as it is read and encoded
// here as it is written: every page above the pager is decoded, and the
// journal gets the pages as the file holds them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "jet/base/format.h"
#include "jet/page/page_encoding.h"
#include "jet/page/random_access_file.h"

namespace lorvanta::jet {

using PageData = std::array<std::uint8_t, format::kPageSize>;
using PageRef = std::shared_ptr<const PageData>;

struct PagerCounters {
  std::uint64_t pageFetches = 0;  // page() calls: what a query costs
  std::uint64_t pagesRead = 0;    // pages read from the file (cache misses)
  std::uint64_t pagesWritten = 0;
  std::uint64_t syncs = 0;
};

// What one commit will do to the file, as its journal needs it: every page as
// the file holds it or will hold it (encoded, in an encoded file).
struct PendingCommit {
  std::uint64_t originalFileSize = 0;
  std::uint64_t newFileSize = 0;
  // The current bytes of every existing page about to change, ascending.
  std::vector<std::pair<std::uint32_t, PageData>> originals;
  // Every page about to be written (changed and appended), ascending, with
  // the bytes it will hold.
  std::vector<std::pair<std::uint32_t, PageRef>> images;
  PageRef header;  // page 0 as the file holds it now
};

// Saves what a commit overwrites, so that a crash mid-commit can be undone.
class Journal {
 public:
  virtual ~Journal() = default;
  // Called once per commit, before any database write. Must be durable on return.
  virtual void save(const PendingCommit& commit) = 0;
  // Called after the database file is synced: the commit is complete.
  virtual void clear() = 0;
  // Called when writing the file, or clear(), failed: puts what save() kept
  // back into the pager's file. Throws JetError(Io) when it cannot.
  virtual void undo(RandomAccessFile& database) = 0;
};

// Commits that need no rollback: to a file nobody sees until it is whole (a
// new database, thrown away whole on failure), or to a copy in memory.
class NoJournal final : public Journal {
 public:
  void save(const PendingCommit&) override {}
  void clear() override {}
  void undo(RandomAccessFile&) override {}
};

class Pager {
 public:
  // Checks that the file is a whole number of pages within Jet's size limit.
  explicit Pager(std::unique_ptr<RandomAccessFile> file);

  std::uint32_t pageCount() const { return pageCount_; }
  bool contains(std::uint32_t page) const { return page < pageCount_; }
  // The page's bytes (staged copy if any). A page outside the file is damage.
  PageRef page(std::uint32_t page);

  const PagerCounters& counters() const { return counters_; }
  void resetCounters() { counters_ = {}; }
  bool writable() const { return file_->writable(); }

  // The file's pages from 1 on are encoded with this database key (0: plain)
  // from page 0's header. Set after reading page 0, before any other page.
  void useDatabaseKey(std::uint32_t databaseKey);

  // Write side.
  void begin();  // refuses a file opened read-only
  PageData& stage(std::uint32_t page);
  std::uint32_t append();  // a zeroed page past the current end, staged
  std::vector<std::uint32_t> stagedPages() const;
  // Pages the file had when the transaction began (staged ones are rewritten, others appended).
  std::uint32_t filePageCount() const { return filePages_; }
  // The file's bytes of a page the transaction has not written yet, even while it is staged.
  PageRef original(std::uint32_t page);
  // Whether page() would answer without reading the file.
  bool atHand(std::uint32_t page) const { return staged_.count(page) != 0 || cache_.count(page) != 0; }
  // The pages of the file that page() would answer without reading it, ascending:
  // what the transaction has read or staged, whatever the file's size.
  std::vector<std::uint32_t> pagesAtHand() const;
  void commit(Journal& journal);
  void rollback();  // drops staged pages

 private:
  PageRef readFromFile(std::uint32_t page);
  std::shared_ptr<PageData> readDecoded(std::uint32_t page);
  PageRef asOnDisk(std::uint32_t page, const PageRef& decoded) const;
  void requireUsable() const;
  PendingCommit pendingCommit();

  std::unique_ptr<RandomAccessFile> file_;
  PageEncoding encoding_;
  std::uint32_t filePages_ = 0;
  std::uint32_t pageCount_ = 0;
  std::unordered_map<std::uint32_t, PageRef> cache_;
  std::map<std::uint32_t, std::shared_ptr<PageData>> staged_;
  bool inTransaction_ = false;
  bool failedWrite_ = false;
  PagerCounters counters_;
};

}  // namespace lorvanta::jet

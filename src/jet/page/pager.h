// The pager: the one door to a database's pages, for reading and for
// changing them. Pager::open resolves the path (links followed, so that every
// path to the file shares one journal and one lock), takes the locks
// (file_lock.h), judges a journal left by an interrupted commit and applies,
// deletes or sets it aside (journal.h), and from then on owns the file, its
// name, the lock and the journal of each commit.
//
// Reads pages with bounds checks and counts them; keeps a bounded cache.
//
// Write side (used by the insert): begin() starts a transaction, stage() and
// append() give writable copies that page() then returns, and commit() makes
// them durable in one step through a rollback journal of its own (original
// pages saved and synced before the database is touched, then pages written,
// file synced, journal deleted); a new file, which nobody sees until it is
// whole, is written without one. rollback() drops the staged pages. Only the
// pager writes the file: when a commit fails once the file is being written,
// the journal puts the old pages back, and the pager is unusable from then on
// (the file holds the old pages, the new ones or a mix until the journal is
// applied, and nothing read from it before can be trusted); the database must
// be opened again.
//
// An encoded file (page_encoding.h) is decoded here as it is read and encoded
// here as it is written: every page above the pager is decoded, and the
// journal gets the pages as the file holds them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/base/format.h"
#include "jet/page/commit_journal.h"
#include "jet/page/file_system.h"
#include "jet/page/journal.h"
#include "jet/page/page_encoding.h"
#include "jet/page/random_access_file.h"

namespace lorvanta::jet {

struct PagerCounters {
  std::uint64_t pageFetches = 0;  // page() calls: what a query costs
  std::uint64_t pagesRead = 0;    // pages read from the file (cache misses)
  std::uint64_t pagesWritten = 0;
  std::uint64_t syncs = 0;
};

enum class OpenMode {
  // Never written. No lock is taken unless a journal lies beside the file:
  // then, where the file may be written, it is judged as for Update (a read
  // never takes a half-written file for a whole one); where it may not, the
  // open is refused, naming the journal.
  Read,
  // Locked for as long as the pager lives; every commit through a rollback
  // journal. A file this process may not write is opened for reading,
  // unlocked, and refuses every write; with a journal beside it, it is not
  // opened at all.
  Update,
  // A file this program made and nobody uses until it is whole: locked, no
  // journal looked for, commits written in place without one.
  NewFile,
};

// Makes the journal of one commit.
using JournalMaker = std::function<std::shared_ptr<Journal>()>;

class Pager {
 public:
  // Throws JetError: Busy when another program holds the file, Io when a
  // file cannot be opened or a journal cannot be judged, applied or moved
  // aside. A journal set aside by this open is in journal(): the pager then
  // refuses every write, and what the file holds is for the caller to check.
  // Every message names the files as `database` is shown: the journal and
  // lock file in the folder as it was given.
  static std::unique_ptr<Pager> open(FileSystem& fileSystem, const FileName& database, OpenMode mode);
  // The same on the host's files.
  static std::unique_ptr<Pager> open(const FileName& database, OpenMode mode);

  // A file opened elsewhere (in memory: a new database, a test, a fuzzer),
  // each commit through a journal from `journals`, or none. Checks that the
  // file is a whole number of pages within Jet's size limit.
  explicit Pager(std::unique_ptr<RandomAccessFile> file, JournalMaker journals = {});

  // Throws JetError unless the file is a whole number of pages within Jet's
  // size limit. The constructor checks it; on a file from open(), the
  // caller, so that what the open found beside the file can be told with it.
  void requireWholePages() const;

  // The file with every link followed (where its journal and lock are), shown as given.
  const FileName& name() const { return name_; }
  // What the open found beside the file.
  const JournalVerdict& journal() const { return journal_; }

  std::uint32_t pageCount() const { return pageCount_; }
  bool contains(std::uint32_t page) const { return page < pageCount_; }
  // The page's bytes (staged copy if any). A page outside the file is damage.
  PageRef page(std::uint32_t page);

  const PagerCounters& counters() const { return counters_; }
  void resetCounters() { counters_ = {}; }
  // Empty when the file may be written; otherwise why not (begin() refuses with it).
  std::string writeRefusal() const;

  // The file's pages from 1 on are encoded with this database key (0: plain)
  // from page 0's header. Set after reading page 0, before any other page.
  void useDatabaseKey(std::uint32_t databaseKey);

  // Write side.
  void begin();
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
  void commit();
  void rollback();  // drops staged pages
  // The last commit threw after its pages were written and its journal
  // deleted: they stay unless a crash comes before the deletion is on disk.
  bool commitUnconfirmed() const { return state_ == State::Unconfirmed; }

 private:
  enum class State {
    Reading,      // may not be written
    Open,         // may be written; no transaction
    Writing,      // a transaction is staging pages
    Failed,       // a commit failed while writing the file: reopen
    Unconfirmed,  // as Failed, but the pages are written (commitUnconfirmed)
  };

  struct Unchecked {};
  Pager(std::unique_ptr<RandomAccessFile> file, JournalMaker journals, Unchecked);

  PageRef readFromFile(std::uint32_t page);
  std::shared_ptr<PageData> readDecoded(std::uint32_t page);
  PageRef asOnDisk(std::uint32_t page, const PageRef& decoded) const;
  void requireUsable() const;
  PendingCommit pendingCommit();

  std::unique_ptr<FileSystem> ownFileSystem_;
  FileName name_;
  JournalVerdict journal_;
  JournalMaker journals_;
  std::unique_ptr<RandomAccessFile> file_;
  std::uint64_t fileSize_ = 0;
  PageEncoding encoding_;
  std::uint32_t filePages_ = 0;
  std::uint32_t pageCount_ = 0;
  std::unordered_map<std::uint32_t, PageRef> cache_;
  std::map<std::uint32_t, std::shared_ptr<PageData>> staged_;
  State state_ = State::Open;
  PagerCounters counters_;
};

}  // namespace lorvanta::jet

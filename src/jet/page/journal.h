// The rollback journal that makes a pager commit atomic.
//
// The journal is "<database file name>-journal" beside the database (for
// dbQOR.mdb: dbQOR.mdb-journal). Jet never uses that name (its lock file is
// dbQOR.ldb).
//
// A commit, with the database lock held (file_lock.h) from before the first
// page was read:
//  1. The pager takes the current image of every page it will overwrite
//     (from its cache, which was read under the lock, else from the file).
//  2. save(): create the journal (exclusively: one that exists means recovery
//     has not run) and write it (journal_format.h): the file's length before
//     and after the commit, a digest of page 0, and per page the original
//     image and digests of the image the commit writes; appended pages get
//     their digests only.
//  3. save(): fsync the journal, then write its seal and fsync again. The
//     rollback data must be on disk before the first original byte is
//     overwritten, and the seal tells a complete journal from one cut off.
//  4. save(): fsync the folder. The journal's name must be on disk too, or a
//     crash would leave a half-written database and no journal to find.
//  5. The pager writes the changed pages in place and the new pages at the end.
//  6. The pager fsyncs the database: every new page is on disk before the
//     journal, the only way back, goes away.
//  7. clear(): delete the journal and fsync the folder. This is the commit
//     point: once the name is gone on disk the next open keeps the new pages.
// When a step fails: in 2-4 save() deletes the journal and throws (the database
// was not touched). In 5-6 the pager calls undo(), which writes the originals
// back into the pager's file, truncates, fsyncs and deletes the journal; if
// that fails too the journal stays and the next open rolls back, and the pager
// throws. In 7, a journal that cannot be deleted is undone the same way; a folder fsync
// that fails after the delete is the one uncertain case: the pages are written
// but a crash now could bring the journal back and undo them (uncertain()).
//
// Recovery (judgeJournal), on every open with the lock held, before any page
// is read:
//  - no journal: nothing to do; something else of that name (a folder, a
//    pipe, a link): refused, nothing is opened;
//  - a journal owned by anybody but the database's owner, root or the
//    running user is refused and left alone (requireJournalOwner): in a
//    folder all may write, a user who may only read the file could plant
//    one whose "before" images say what he likes;
//  - a journal without its seal of its own salt was cut off before its sync
//    or was damaged after it. It is deleted only where it shows the file
//    untouched: an intact header, at least one whole record, every whole
//    record intact and its page still as it was before, the file no longer
//    than before. Any other (a few bytes, a header alone, a page written) is
//    set aside: nothing shows the update did not reach the file;
//  - a sealed journal that fails any check (its length, its counts against
//    the lengths it records, a checksum, a page out of order or outside the
//    file) is complete but damaged: it cannot say what to undo, so it is set
//    aside (below) and nothing is written. Its counts are checked before any
//    record is read, and the records are read one at a time;
//  - a complete journal is applied only to the file its commit left: every
//    journaled page holds, sector by sector, its old or its new bytes, the
//    length lies between the old and the new one, pages past the old end hold
//    the new bytes or nothing, and page 0 is unchanged. Then the originals go
//    back, the file is cut to its old length and synced, the journal deleted
//    and the folder synced; a crash meanwhile leaves the journal, so recovery
//    runs again (it is idempotent).
//  - Otherwise the file was changed after the interrupted commit (by another
//    program, or replaced by another copy) and rolling back would destroy
//    that change: nothing is written, the journal is renamed to
//    "<journal>-not-applied" and the open is refused with a description.
//  - A journal of the previous versions has no seal, so a cut one and a
//    damaged one look alike: one that passes every check is applied as
//    above, any other is set aside (never deleted: the file may be half
//    written). A journal of the first format is set aside too.
// Whoever opens the file next finds every set-aside journal, whatever its
// number (setAsideJournals), and must check the whole file before writing to
// it; once the check finds it whole, recordCheckedWhole renames them, so that
// the file is checked once per set-aside journal.
// Jet and other programs know nothing of the journal, so the commit's own
// lock cannot keep them from writing between a crash and the next open. A
// change only to pages the commit did not write cannot be seen without
// reading the whole file, and needs not be: the rollback writes only the
// commit's own pages and cuts only what it appended, so such a change stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/page/file_system.h"
#include "jet/page/commit_journal.h"

namespace lorvanta::jet {

std::filesystem::path journalPathFor(const std::filesystem::path& database);
// The same, shown beside the database as it is shown.
FileName journalNameFor(const FileName& database);
// Where a journal that does not belong to the file beside it is kept:
// "<journal>-not-applied", then "-not-applied-2", "-3"... past the highest there.
inline constexpr const char* kSetAsideSuffix = "-not-applied";
// What such a journal becomes once the whole file was checked and found
// whole: "<journal>-checked-whole-YYYY-MM-DD" (the date in UTC; "-2"... when taken).
inline constexpr const char* kCheckedWholeSuffix = "-checked-whole-";

class RollbackJournal final : public Journal {
 public:
  // The journal beside the database, named in messages as the database is shown.
  RollbackJournal(FileSystem& fileSystem, const FileName& database);
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  void save(const PendingCommit& commit) override;
  void clear() override;
  // Puts the original pages back after a failed commit; throws JetError(Io)
  // when it cannot, leaving the journal for the next open.
  void undo(RandomAccessFile& database) override;
  bool uncertain() const override { return state_ == State::Uncertain; }

 private:
  enum class State { Idle, Saved, Committed, Uncertain };

  FileSystem& fileSystem_;
  FileName database_;
  FileName journal_;
  State state_ = State::Idle;
  std::uint64_t originalFileSize_ = 0;
  std::vector<std::pair<std::uint32_t, PageData>> originals_;
};

enum class RecoveryOutcome { NoJournal, RolledBack, Discarded, SetAside };

struct Recovery {
  RecoveryOutcome outcome = RecoveryOutcome::NoJournal;
  std::string refusal;              // SetAside: why, and where the journal went
  std::filesystem::path setAside;  // SetAside: the journal's new name
};

// What opening a database found beside it (Pager::open): the verdict on the
// journal of an interrupted commit, and the journals set aside.
struct JournalVerdict {
  RecoveryOutcome outcome = RecoveryOutcome::NoJournal;
  FileName journal;   // the journal judged; when set aside, its new name
  std::string reason; // SetAside: why it was not applied, and where it went
  // Every set-aside journal beside the file, this open's included: while
  // there is one, the whole file must be checked before it is written.
  std::vector<FileName> setAside;

  bool setAsideNow() const { return outcome == RecoveryOutcome::SetAside; }
};

// Throws JetError(Io) when a journal cannot be read, applied or moved aside;
// SetAside when it must not be applied. In both cases the database must not
// be written.
Recovery judgeJournal(FileSystem& fileSystem, const FileName& databaseName, RandomAccessFile& database);
// The same for a journal elsewhere than beside the database (beside a link to it).
Recovery judgeJournalAt(FileSystem& fileSystem, const FileName& journal, const FileName& databaseName,
                        RandomAccessFile& database);

// judgeJournal, throwing JetError(Io) with the refusal when the journal was set aside.
RecoveryOutcome recoverJournal(FileSystem& fileSystem, const FileName& databaseName,
                               RandomAccessFile& database);

// The journals set aside beside the database, by earlier opens: every name
// of the set-aside form, whatever numbers are missing, lowest first.
std::vector<std::filesystem::path> setAsideJournals(FileSystem& fileSystem, const FileName& databaseName);

// Throws JetError(Io) naming the journal and its owner unless the database's
// owner, root or the running user owns it: nobody else may have made one.
void requireJournalOwner(FileSystem& fileSystem, const FileName& journal, const FileName& databaseName);

// Renames set-aside journals once the whole file was found whole, so that
// later opens do not check it again; their new names.
std::vector<std::filesystem::path> recordCheckedWhole(FileSystem& fileSystem, const std::vector<FileName>& setAside);

}  // namespace lorvanta::jet

// Pager::open (pager.h): in this order, the path resolved, the file opened
// and locked, the journals set aside by earlier opens required to be
// ordinary files of the database's owner, root or the running user, a
// journal left by an interrupted commit judged and applied, deleted or set
// aside, and the set-aside journals listed. Journals are looked for beside
// the file and, when the name given is a link, beside the link too.
#include <filesystem>
#include <vector>

#include "jet/base/error.h"
#include "jet/page/journal.h"
#include "jet/page/pager.h"

namespace lorvanta::jet {
namespace {

// Where a journal of the file may lie: beside the file, and beside the name
// given when that is a link to it (a crash, then the file moved and a link
// left in its place).
std::vector<FileName> databaseNames(FileSystem& fs, const FileName& given, const FileName& resolved) {
  std::vector<FileName> names{resolved};
  if (fs.kind(given) == FileKind::Other) names.push_back(given);
  return names;
}

bool journalBeside(FileSystem& fs, const std::vector<FileName>& names, FileName& found) {
  for (const FileName& name : names) {
    if (fs.exists(journalNameFor(name))) {
      found = journalNameFor(name);
      return true;
    }
  }
  return false;
}

// A set-aside journal is what makes the whole file be checked; one that is
// no ordinary file or that nobody who may write the file made is refused.
void requireSetAsideJournals(FileSystem& fs, const FileName& databaseName, const FileName& resolved) {
  for (const std::filesystem::path& path : setAsideJournals(fs, databaseName)) {
    const FileName journal = databaseName.beside(path.filename().string());
    if (fs.kind(journal) != FileKind::Regular) {
      throwError(ErrorKind::Io, "'" + journal.shown +
                                    "' has the name of a set-aside journal but is not an ordinary file; move it "
                                    "out of the folder and try again. Nothing was written.");
    }
    requireJournalOwner(fs, journal, resolved);
  }
}

std::vector<FileName> setAsideBeside(FileSystem& fs, const std::vector<FileName>& names) {
  std::vector<FileName> found;
  for (const FileName& name : names) {
    for (const std::filesystem::path& journal : setAsideJournals(fs, name)) {
      found.push_back(name.beside(journal.filename().string()));
    }
  }
  return found;
}

// The journal of an interrupted commit, judged with the file locked.
JournalVerdict judgeJournals(FileSystem& fs, const std::vector<FileName>& names, const FileName& resolved,
                             RandomAccessFile& file) {
  for (const FileName& name : names) requireSetAsideJournals(fs, name, resolved);
  JournalVerdict verdict;
  for (const FileName& name : names) {
    const FileName journal = journalNameFor(name);
    const Recovery recovery = judgeJournalAt(fs, journal, resolved, file);
    if (recovery.outcome == RecoveryOutcome::NoJournal) continue;
    verdict.outcome = recovery.outcome;
    verdict.journal = journal;
    if (recovery.outcome == RecoveryOutcome::SetAside) {
      verdict.journal = journal.beside(recovery.setAside.filename().string());
      verdict.reason = recovery.refusal;
      break;
    }
  }
  verdict.setAside = setAsideBeside(fs, names);
  return verdict;
}

}  // namespace

std::unique_ptr<Pager> Pager::open(FileSystem& fs, const FileName& database, OpenMode mode) {
  const FileName resolved(fs.resolve(database), database.shown);
  const std::vector<FileName> names = databaseNames(fs, database, resolved);
  FileName journal;
  const bool interrupted = mode != OpenMode::NewFile && journalBeside(fs, names, journal);
  std::unique_ptr<Pager> pager;
  JournalVerdict verdict;
  if (!fs.canWrite(resolved)) {
    // What such a file holds is half of an update until the journal is applied.
    if (interrupted) {
      throwError(ErrorKind::Io, "An update of the database was interrupted ('" + journal.shown +
                                    "' is beside it) and must be finished by opening the database where "
                                    "the file can be written; here it is read-only. Nothing was read.");
    }
    pager.reset(new Pager(fs.openReadOnly(resolved), {}, Unchecked{}));
  } else if (mode == OpenMode::Read && !interrupted) {
    pager.reset(new Pager(fs.openReadOnly(resolved), {}, Unchecked{}));
    verdict.setAside = setAsideBeside(fs, names);
  } else {
    std::unique_ptr<RandomAccessFile> file = fs.openLocked(resolved);
    if (mode != OpenMode::NewFile) verdict = judgeJournals(fs, names, resolved, *file);
    JournalMaker journals;
    if (mode == OpenMode::Update) {
      journals = [&fs, resolved] { return std::make_shared<RollbackJournal>(fs, resolved); };
    }
    pager.reset(new Pager(std::move(file), std::move(journals), Unchecked{}));
    // A journal this open set aside may be half an update: not written over.
    if (mode == OpenMode::Read || verdict.setAsideNow()) pager->state_ = State::Reading;
  }
  pager->name_ = resolved;
  pager->journal_ = std::move(verdict);
  return pager;
}

std::unique_ptr<Pager> Pager::open(const FileName& database, OpenMode mode) {
  auto fs = std::make_unique<PosixFileSystem>();
  std::unique_ptr<Pager> pager = open(*fs, database, mode);
  pager->ownFileSystem_ = std::move(fs);
  return pager;
}

}  // namespace lorvanta::jet

#include "jet/operation/update_session.h"

#include "jet/base/error.h"
#include "jet/operation/verify.h"
#include "jet/operation/verify_allocation.h"
#include "jet/page/journal.h"
#include "jet/page/open_for_update.h"

namespace lorvanta::jet {

namespace {

constexpr const char* kRepair =
    " Repair the database with Access's Compact and Repair, or restore it from a backup.";

// The first problem the whole-file check (as `jetdb verify`) finds; empty
// when there is none. Run only after a journal was set aside: it reads every page.
std::string firstProblem(Database& db, const CheckObserver& observer) {
  CheckProgress progress(observer, db.pager().pageCount());
  progress.beginPass(1);
  VerifyReport tables = verifyDatabase(db, progress);
  progress.beginPass(2);
  VerifyReport allocation = verifyAllocation(db, progress, DataRows::DecodedByTablePass);
  progress.finish();
  for (const VerifyReport& report : {tables, allocation}) {
    if (!report.ok()) return report.problems.front();
  }
  return {};
}

// Once the file is found whole, the set-aside journals get names that say
// so, and later opens do not check it again. Where they cannot be renamed,
// the next open checks once more: that costs time, not safety.
std::string recordSound(FileSystem& fs, const UpdateFile& opened) {
  try {
    const std::vector<std::filesystem::path> renamed = recordCheckedWhole(fs, opened.setAside);
    if (renamed.size() != 1) return {};
    return " It was renamed '" + opened.setAside.front().beside(renamed.front().filename().string()).shown + "'.";
  } catch (const JetError&) {
    return {};
  }
}

// After an interrupted update that could not be undone, the file may hold
// part of it: nothing is written to a file that fails the check.
void checkWhole(FileSystem& fs, const UpdateFile& opened, Database* db, const std::string& openError,
                const CheckObserver& observer) {
  std::string problem = openError;
  if (problem.empty()) {
    try {
      problem = firstProblem(*db, observer);
    } catch (const JetError& error) {
      problem = error.what();
    }
  }
  if (problem.empty()) {
    const std::string renamed = recordSound(fs, opened);
    if (!opened.refusal.empty()) {
      throwError(ErrorKind::Io, opened.refusal + " The file passes its check, so the saved journal is no longer "
                                                 "needed and may be deleted." + renamed + " Try again.");
    }
    return;
  }
  if (!opened.refusal.empty()) {
    throwError(ErrorKind::Corrupt, opened.refusal + " The file fails its check: " + problem + kRepair);
  }
  throwError(ErrorKind::Corrupt, "An earlier update of the database was interrupted and not undone (its journal "
                                 "was kept as '" + opened.setAside.front().shown +
                                     "'), and the file fails its check: " + problem + " Nothing was written." +
                                     kRepair);
}

template <typename Commit>
auto committed(RollbackJournal& journal, const char* what, Commit&& commit) {
  try {
    return commit();
  } catch (const JetError& error) {
    if (!journal.uncertain()) throw;
    throwError(ErrorKind::Io, std::string(what) + " in the database, but the change may not survive a power cut: " +
                                  error.what());
  }
}

}  // namespace

UpdateSession::UpdateSession(const FileName& database, const std::u16string& password,
                             const CheckObserver& observer)
    : ownFileSystem_(std::make_unique<PosixFileSystem>()), fileSystem_(*ownFileSystem_) {
  open(database, password, observer);
}

UpdateSession::UpdateSession(FileSystem& fileSystem, const FileName& database, const std::u16string& password)
    : fileSystem_(fileSystem) {
  open(database, password, {});
}

void UpdateSession::open(const FileName& database, const std::u16string& password, const CheckObserver& observer) {
  UpdateFile opened = openForUpdate(fileSystem_, database);
  name_ = opened.name;
  const bool check = !opened.refusal.empty() || !opened.setAside.empty();
  std::string openError;
  try {
    database_ = Database::open(std::move(opened.file), password);
  } catch (const JetError& error) {
    if (!check) throw;
    // A wrong password is the user's to fix, not damage.
    if (error.kind() == ErrorKind::WrongPassword) {
      if (opened.refusal.empty()) throw;
      throwError(ErrorKind::Io, opened.refusal);
    }
    openError = error.what();
  }
  if (check) checkWhole(fileSystem_, opened, database_.get(), openError, observer);
}

RowLocation UpdateSession::insert(Table& table, const NewRow& row, double now) {
  RollbackJournal journal(fileSystem_, name_);
  return committed(journal, "The row is", [&] { return insertRow(*database_, table, row, journal, now); });
}

void UpdateSession::commit(RowBatch& batch) {
  RollbackJournal journal(fileSystem_, name_);
  committed(journal, "The rows are", [&] { batch.commit(journal); });
}

}  // namespace lorvanta::jet

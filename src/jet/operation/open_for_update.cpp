#include "jet/operation/open_for_update.h"

#include "jet/base/error.h"
#include "jet/operation/verify_whole_file.h"
#include "jet/page/journal.h"
#include "jet/page/pager.h"

namespace lorvanta::jet {

namespace {

constexpr const char* kRepair =
    " Repair the database with Access's Compact and Repair, or restore it from a backup.";

// The first problem the whole-file check (as `jetdb verify`) finds; empty
// when there is none. Run only after a journal was set aside: it reads every page.
std::string firstProblem(Database& db, const CheckObserver& observer) {
  CheckProgress progress(observer, db.pager().pageCount());
  progress.begin();
  const WholeFileReport whole = verifyWholeFile(db, progress);
  progress.finish();
  for (const VerifyReport& report : {whole.tables, whole.allocation}) {
    if (!report.ok()) return report.problems.front();
  }
  return {};
}

// Once the file is found whole, the set-aside journals get names that say
// so, and later opens do not check it again. Where they cannot be renamed,
// the next open checks once more: that costs time, not safety.
std::string recordSound(FileSystem& fs, const JournalVerdict& verdict) {
  try {
    const std::vector<std::filesystem::path> renamed = recordCheckedWhole(fs, verdict.setAside);
    if (renamed.size() != 1) return {};
    return " It was renamed '" + verdict.setAside.front().beside(renamed.front().filename().string()).shown + "'.";
  } catch (const JetError&) {
    return {};
  }
}

// After an interrupted update that could not be undone, the file may hold
// part of it: nothing is written to a file that fails the check.
void checkWhole(FileSystem& fs, const JournalVerdict& verdict, Database* db, const std::string& openError,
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
    const std::string renamed = recordSound(fs, verdict);
    if (verdict.setAsideNow()) {
      throwError(ErrorKind::Io, verdict.reason + " The file passes its check, so the saved journal is no longer "
                                                 "needed and may be deleted." + renamed + " Try again.");
    }
    return;
  }
  if (verdict.setAsideNow()) {
    throwError(ErrorKind::Corrupt, verdict.reason + " The file fails its check: " + problem + kRepair);
  }
  throwError(ErrorKind::Corrupt, "An earlier update of the database was interrupted and not undone (its journal "
                                 "was kept as '" + verdict.setAside.front().shown +
                                     "'), and the file fails its check: " + problem + " Nothing was written." +
                                     kRepair);
}

std::unique_ptr<Database> openChecked(FileSystem& fs, std::unique_ptr<Pager> pager, const std::u16string& password,
                                      const CheckObserver& observer) {
  const JournalVerdict verdict = pager->journal();
  if (verdict.setAside.empty()) return Database::open(std::move(pager), password);
  std::unique_ptr<Database> db;
  std::string openError;
  try {
    db = Database::open(std::move(pager), password);
  } catch (const JetError& error) {
    // A wrong password is the user's to fix, not damage.
    if (error.kind() == ErrorKind::WrongPassword) {
      if (!verdict.setAsideNow()) throw;
      throwError(ErrorKind::Io, verdict.reason);
    }
    openError = error.what();
  }
  checkWhole(fs, verdict, db.get(), openError, observer);
  return db;
}

}  // namespace

std::unique_ptr<Database> openForUpdate(const FileName& database, const std::u16string& password,
                                        const CheckObserver& observer) {
  PosixFileSystem posix;
  std::unique_ptr<Pager> pager = Pager::open(database, OpenMode::Update);
  return openChecked(posix, std::move(pager), password, observer);
}

std::unique_ptr<Database> openForUpdate(FileSystem& fs, const FileName& database, const std::u16string& password) {
  return openChecked(fs, Pager::open(fs, database, OpenMode::Update), password, {});
}

}  // namespace lorvanta::jet

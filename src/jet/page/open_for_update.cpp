#include "jet/page/open_for_update.h"

#include "jet/base/error.h"
#include "jet/page/journal.h"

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

}  // namespace

UpdateFile openForUpdate(FileSystem& fs, const FileName& database) {
  UpdateFile opened;
  opened.name = FileName(fs.resolve(database), database.shown);
  const std::vector<FileName> names = databaseNames(fs, database, opened.name);
  if (!fs.canWrite(opened.name)) {
    // What such a file holds is half of an update until the journal is applied.
    for (const FileName& name : names) {
      const FileName journal = journalNameFor(name);
      if (fs.exists(journal)) {
        throwError(ErrorKind::Io, "An update of the database was interrupted ('" + journal.shown +
                                      "' is beside it) and must be finished by opening the database where "
                                      "the file can be written; here it is read-only. Nothing was read.");
      }
    }
    opened.file = fs.openReadOnly(opened.name);
    return opened;
  }
  opened.file = fs.openLocked(opened.name);
  for (const FileName& name : names) requireSetAsideJournals(fs, name, opened.name);
  for (const FileName& name : names) {
    opened.refusal = judgeJournalAt(fs, journalNameFor(name), opened.name, *opened.file).refusal;
    if (!opened.refusal.empty()) break;
  }
  for (const FileName& name : names) {
    for (const std::filesystem::path& journal : setAsideJournals(fs, name)) {
      opened.setAside.push_back(name.beside(journal.filename().string()));
    }
  }
  return opened;
}

}  // namespace lorvanta::jet

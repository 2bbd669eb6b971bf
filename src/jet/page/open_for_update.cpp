#include "jet/page/open_for_update.h"

#include "jet/base/error.h"
#include "jet/page/journal.h"

namespace lorvanta::jet {

UpdateFile openForUpdate(FileSystem& fs, const FileName& database) {
  UpdateFile opened;
  opened.name = FileName(fs.resolve(database), database.shown);
  if (!fs.canWrite(opened.name)) {
    // What such a file holds is half of an update until the journal is applied.
    const FileName journal = journalNameFor(opened.name);
    if (fs.exists(journal)) {
      throwError(ErrorKind::Io, "An update of the database was interrupted ('" + journal.shown +
                                    "' is beside it) and must be finished by opening the database where "
                                    "the file can be written; here it is read-only. Nothing was read.");
    }
    opened.file = fs.openReadOnly(opened.name);
    return opened;
  }
  opened.file = fs.openLocked(opened.name);
  opened.refusal = judgeJournal(fs, opened.name, *opened.file).refusal;
  for (const std::filesystem::path& journal : setAsideJournals(fs, opened.name)) {
    opened.setAside.push_back(opened.name.beside(journal.filename().string()));
  }
  return opened;
}

}  // namespace lorvanta::jet

#include "jet/page/open_for_update.h"

#include "jet/base/error.h"
#include "jet/page/journal.h"

namespace lorvanta::jet {

UpdateFile openForUpdate(FileSystem& fs, const std::filesystem::path& path) {
  UpdateFile opened;
  opened.path = fs.resolve(path);
  if (!fs.canWrite(opened.path)) {
    // What such a file holds is half of an update until the journal is applied.
    const std::filesystem::path journal = journalPathFor(opened.path);
    if (fs.exists(journal)) {
      throwError(ErrorKind::Io, "An update of the database was interrupted ('" + journal.string() +
                                    "' is beside it) and must be finished by opening the database where "
                                    "the file can be written; here it is read-only. Nothing was read.");
    }
    opened.file = fs.openReadOnly(opened.path);
    return opened;
  }
  opened.file = fs.openLocked(opened.path);
  opened.refusal = judgeJournal(fs, opened.path, *opened.file).refusal;
  opened.setAside = setAsideJournals(fs, opened.path);
  return opened;
}

}  // namespace lorvanta::jet

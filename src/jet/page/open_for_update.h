// The one way to a database that is to be changed. In this order: the path
// resolved (links followed, so that every path to the file shares one
// journal and one lock), the file opened and locked (file_lock.h), the
// journals set aside by earlier opens required to be ordinary files of the
// database's owner, root or the running user, a journal left by an
// interrupted commit judged and applied, deleted or set aside (journal.h),
// and the set-aside journals listed. Journals are looked for beside the file
// and, when the name given is a link, beside the link too. A file this
// process may not write (FileSystem::canWrite) is opened read-only and
// unlocked, unless a journal lies beside it (then it holds half an update
// and is not opened).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jet/page/file_system.h"
#include "jet/page/random_access_file.h"

namespace lorvanta::jet {

struct UpdateFile {
  FileName name;                           // resolved, shown as the caller named it
  std::unique_ptr<RandomAccessFile> file;  // under its locks, recovered
  std::vector<FileName> setAside;          // journals beside it that were not applied
  // Not empty when this open set a journal aside: why. The file must then not
  // be written; what it holds is for the caller to check.
  std::string refusal;
};

// Throws JetError: Busy when another program holds the file, Io when a file
// cannot be opened or a journal cannot be applied or moved aside. Every
// message names the files as `database` is shown: the journal and lock file
// in the folder as it was given.
UpdateFile openForUpdate(FileSystem& fileSystem, const FileName& database);

}  // namespace lorvanta::jet

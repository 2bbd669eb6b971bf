// A database opened for changing it: through the pager's door in update mode
// (resolved, locked, an interrupted commit judged), then read under the
// lock, so that nothing another program writes can come between what was
// read and what is written. When a journal was ever set aside beside it, the
// whole file is checked before anything is written. Dropping the database
// closes it and releases the lock.
#pragma once

#include <memory>
#include <string>

#include "jet/operation/check_progress.h"
#include "jet/operation/database.h"
#include "jet/page/file_system.h"

namespace lorvanta::jet {

// Throws JetError(Busy) when another program holds the database, and the
// errors of Pager::open and Database::open. A file we may not write is
// opened read-only, without the lock (nobody can be changing it through us),
// and refuses every insert; with a journal beside it, it is not opened at
// all. Its messages name the database, its journal and lock file as
// `database` is shown (the path the user typed). `observer` hears how far
// the whole-file check has come, when there is one.
std::unique_ptr<Database> openForUpdate(const FileName& database, const std::u16string& password,
                                        const CheckObserver& observer = {});
// The same through another file system (tests that fail, tear or swap files).
std::unique_ptr<Database> openForUpdate(FileSystem& fileSystem, const FileName& database,
                                        const std::u16string& password);

}  // namespace lorvanta::jet

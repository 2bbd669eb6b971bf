// A database opened for changing it (openForUpdate: resolved, locked, an
// interrupted commit judged), then read under the lock, so that nothing
// another program writes can come between what was read and what is
// written. When a journal was ever set aside beside it, the whole file is
// checked before anything is written. Dropping the session closes the
// database and releases the lock.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "jet/operation/check_progress.h"
#include "jet/operation/database.h"
#include "jet/operation/row_insert.h"
#include "jet/page/file_system.h"

namespace lorvanta::jet {

class UpdateSession {
 public:
  // Throws JetError(Busy) when another program holds the database, and the
  // errors of Database::open. A file we may not write is opened read-only,
  // without the lock (nobody can be changing it through us), and refuses
  // every insert; with a journal beside it, it is not opened at all.
  // Its messages name the database, its journal and lock file as `database`
  // is shown (the path the user typed). `observer` hears how far that
  // whole-file check has come, when there is one.
  UpdateSession(const FileName& database, const std::u16string& password, const CheckObserver& observer = {});
  // The same through another file system (tests that fail, tear or swap files).
  UpdateSession(FileSystem& fileSystem, const FileName& database, const std::u16string& password);

  Database& database() { return *database_; }
  // The database's path with every link followed: where its journal and lock file are.
  const std::filesystem::path& path() const { return name_.host; }

  // insertRow through a rollback journal beside the database.
  RowLocation insert(Table& table, const NewRow& row, double now);

  // Commits the batch's rows in one step through the same journal.
  void commit(RowBatch& batch);

 private:
  void open(const FileName& database, const std::u16string& password, const CheckObserver& observer);

  std::unique_ptr<FileSystem> ownFileSystem_;
  FileSystem& fileSystem_;
  FileName name_;
  std::unique_ptr<Database> database_;
};

}  // namespace lorvanta::jet

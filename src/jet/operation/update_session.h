// A database opened for changing it: the database lock (file_lock.h) taken
// first, a journal left by an interrupted commit rolled back, then the file
// read under the lock, so that nothing another program writes can come
// between what was read and what is written. Dropping the session closes the
// database, then releases the lock.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "jet/operation/database.h"
#include "jet/operation/row_insert.h"
#include "jet/page/file_lock.h"
#include "jet/page/file_system.h"

namespace lorvanta::jet {

class UpdateSession {
 public:
  // Throws JetError(Busy) when another program holds the database, and the
  // errors of Database::open. A file we may not write is opened read-only,
  // without the lock (nobody can be changing it through us), and refuses
  // every insert; with a journal beside it, it is not opened at all.
  UpdateSession(const std::filesystem::path& path, const std::u16string& password);

  Database& database() { return *database_; }

  // insertRow through a rollback journal beside the database.
  RowLocation insert(Table& table, const NewRow& row, double now);

  // Commits the batch's rows in one step through the same journal.
  void commit(RowBatch& batch);

 private:
  std::filesystem::path path_;
  PosixFileSystem fileSystem_;
  std::optional<FileLock> lock_;
  std::unique_ptr<Database> database_;
};

}  // namespace lorvanta::jet

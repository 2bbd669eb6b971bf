// The operations on names that a RandomAccessFile does not have: the database is
// found and opened under its locks, and the journal is created, found,
// deleted and made durable, through these. Real files here
// (file_system.cpp); tests use one in memory that can fail, tear or "crash"
// at any chosen operation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jet/page/file_name.h"
#include "jet/page/random_access_file.h"

namespace lorvanta::jet {

enum class FileKind { Missing, Regular, Other };

// Every operation throws JetError(Io) naming the file, as shown, when it fails.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A new, empty, writable file, opened once, with the permission bits and
  // the group (where the process may set it) of `like` (none: as the umask
  // gives them); fails when the name exists, a symbolic link included.
  virtual std::unique_ptr<RandomAccessFile> create(const FileName& name, const std::filesystem::path& like) = 0;
  // An ordinary file, never opened through a symbolic link.
  virtual std::unique_ptr<RandomAccessFile> openReadOnly(const FileName& name) = 0;
  // The database opened for writing, holding until it is closed the locks
  // that keep every other writer out (file_lock.h); JetError(Busy) when
  // another holds them.
  virtual std::unique_ptr<RandomAccessFile> openLocked(const FileName& database) = 0;
  // The absolute path with every symbolic link followed (realpath), so that
  // every path to one file names the same journal and lock file.
  virtual std::filesystem::path resolve(const FileName& name) = 0;
  // Whether this process may write the file: by its permission bits and
  // owner (root too needs a write bit) and its immutable and append-only
  // attributes, not by what access() says to root.
  virtual bool canWrite(const FileName& name) = 0;
  // The user id owning the name itself (a link's own, not its target's).
  virtual std::uint32_t owner(const FileName& name) = 0;
  // The effective user id of this process.
  virtual std::uint32_t runningUser() = 0;
  // The names of the entries of a folder, "." and ".." left out.
  virtual std::vector<std::string> names(const FileName& folder) = 0;
  // What the name is, without following a symbolic link or opening anything
  // (a pipe would block the open).
  virtual FileKind kind(const FileName& name) = 0;
  bool exists(const FileName& name) { return kind(name) != FileKind::Missing; }
  virtual void remove(const FileName& name) = 0;
  // Gives a file another name in the same folder; `to` must not exist.
  virtual void rename(const FileName& from, const FileName& to) = 0;
  // Makes the names created and removed in the folder durable (fsync of the folder).
  virtual void syncDirectory(const FileName& directory) = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<RandomAccessFile> create(const FileName& name, const std::filesystem::path& like) override;
  std::unique_ptr<RandomAccessFile> openReadOnly(const FileName& name) override;
  std::unique_ptr<RandomAccessFile> openLocked(const FileName& database) override;
  std::filesystem::path resolve(const FileName& name) override;
  bool canWrite(const FileName& name) override;
  std::uint32_t owner(const FileName& name) override;
  std::uint32_t runningUser() override;
  std::vector<std::string> names(const FileName& folder) override;
  FileKind kind(const FileName& name) override;
  void remove(const FileName& name) override;
  void rename(const FileName& from, const FileName& to) override;
  void syncDirectory(const FileName& directory) override;
};

// A user as messages name it: "user 'name' (uid N)", or "uid N" when the
// system knows no name for it.
std::string userText(std::uint32_t uid);

// A file created beside the database (the journal, Jet's lock file) gets the
// database's group and permission bits; where the group cannot be given, the
// owner's bits alone, so that it is never readable by more than the database.
// Returns 0, or the errno of a failed chmod.
int givePermissionsOf(int fd, std::uint32_t databaseGroup, std::uint32_t databaseMode);

}  // namespace lorvanta::jet

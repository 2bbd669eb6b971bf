#include "jet/page/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jet/base/error.h"
#include "jet/page/file_lock.h"

namespace lorvanta::jet {
namespace {

[[noreturn]] void ioError(const std::string& what, const FileName& name) {
  throwError(ErrorKind::Io, what + " '" + name.shown + "': " + std::strerror(errno) + ".");
}

std::filesystem::path folderOf(const std::filesystem::path& directory) {
  return directory.empty() ? std::filesystem::path(".") : directory;
}

// The database file and the locks on it, released when it is closed.
class LockedFile final : public RandomAccessFile {
 public:
  LockedFile(std::unique_ptr<FileLock> lock, std::unique_ptr<RandomAccessFile> file)
      : lock_(std::move(lock)), file_(std::move(file)) {}
  ~LockedFile() override { file_.reset(); }  // the file first, then the locks
  std::uint64_t size() override { return file_->size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override { file_->read(offset, out); }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override { file_->write(offset, data); }
  void truncate(std::uint64_t size) override { file_->truncate(size); }
  void sync() override { file_->sync(); }
  bool writable() const override { return true; }

 private:
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<RandomAccessFile> file_;
};

}  // namespace

std::unique_ptr<RandomAccessFile> PosixFileSystem::create(const FileName& name, const std::filesystem::path& like) {
  const std::filesystem::path& path = name.host;
  // One descriptor from the exclusive create on: a link put in the name's
  // place later cannot redirect what is written.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, like.empty() ? 0666 : 0600);
  if (fd < 0) ioError("Cannot create the file", name);
  struct stat st {};
  if (!like.empty() && ::stat(like.c_str(), &st) == 0) {
    // Not readable by more than the database is: it holds the old rows.
    // The group only where we may give it; the mode after, as chown may clear bits.
    (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    if (::fchmod(fd, st.st_mode & 0666) != 0) {
      int saved = errno;
      ::close(fd);
      ::unlink(path.c_str());
      errno = saved;
      ioError("Cannot set the permissions of", name);
    }
  }
  return randomAccessFileOn(fd, true, name.shown);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::openReadOnly(const FileName& name) {
  return openRandomAccessFile(name, false, false);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::openLocked(const FileName& database) {
  auto lock = std::make_unique<FileLock>(database);
  // The descriptor the lock holds, so that the locked file is the one written.
  int fd = ::fcntl(lock->databaseDescriptor(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) ioError("Cannot open the database file", database);
  return std::make_unique<LockedFile>(std::move(lock), randomAccessFileOn(fd, true, database.shown));
}

std::filesystem::path PosixFileSystem::resolve(const FileName& name) {
  char* resolved = ::realpath(name.host.c_str(), nullptr);
  if (resolved == nullptr) ioError("Cannot find the file", name);
  std::filesystem::path result(resolved);
  std::free(resolved);
  return result;
}

bool PosixFileSystem::canWrite(const FileName& name) { return ::access(name.host.c_str(), W_OK) == 0; }

FileKind PosixFileSystem::kind(const FileName& name) {
  struct stat st {};
  if (::lstat(name.host.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileKind::Missing;
    ioError("Cannot look up the file", name);
  }
  return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

void PosixFileSystem::remove(const FileName& name) {
  if (::unlink(name.host.c_str()) != 0) ioError("Cannot delete the file", name);
}

void PosixFileSystem::rename(const FileName& from, const FileName& to) {
  if (kind(to) != FileKind::Missing) {
    errno = EEXIST;
    ioError("Cannot rename the file to", to);
  }
  if (::rename(from.host.c_str(), to.host.c_str()) != 0) ioError("Cannot rename the file", from);
}

void PosixFileSystem::syncDirectory(const FileName& directory) {
  const FileName folder{folderOf(directory.host), directory.shown.empty() ? "." : directory.shown};
  int fd = ::open(folder.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ioError("Cannot open the folder", folder);
  // Some file systems cannot flush a folder (EINVAL); their names are then as
  // durable as they get.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    ioError("Cannot flush the folder", folder);
  }
  ::close(fd);
}

}  // namespace lorvanta::jet

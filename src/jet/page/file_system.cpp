#include "jet/page/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The parent path of a bare file name is empty, and open() rejects an empty path, so the current
// folder is named explicitly.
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
  // Not readable by more than the database is: it holds the old rows.
  if (!like.empty() && ::stat(like.c_str(), &st) == 0) {
    if (int failed = givePermissionsOf(fd, st.st_gid, st.st_mode); failed != 0) {
      ::close(fd);
      ::unlink(path.c_str());
      errno = failed;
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

namespace {

bool inGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The immutable and append-only attributes keep root out too.
bool writeBlocked(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool blocked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  ::close(fd);
  return blocked;
}

}  // namespace

bool PosixFileSystem::canWrite(const FileName& name) {
  struct stat st {};
  if (::stat(name.host.c_str(), &st) != 0) return false;
  // A file nobody may write was made read-only on purpose, root or not.
  if ((st.st_mode & 0222) == 0 || writeBlocked(name.host)) return false;
  const uid_t me = ::geteuid();
  bool bit = true;
  if (me != 0) {
    bit = st.st_uid == me ? (st.st_mode & S_IWUSR) != 0
          : inGroup(st.st_gid) ? (st.st_mode & S_IWGRP) != 0
                               : (st.st_mode & S_IWOTH) != 0;
  }
  // access() adds what the bits do not show: a read-only mount, an ACL.
  return bit && ::access(name.host.c_str(), W_OK) == 0;
}

std::uint32_t PosixFileSystem::owner(const FileName& name) {
  struct stat st {};
  if (::lstat(name.host.c_str(), &st) != 0) ioError("Cannot look up the file", name);
  return st.st_uid;
}

std::uint32_t PosixFileSystem::runningUser() { return ::geteuid(); }

std::vector<std::string> PosixFileSystem::names(const FileName& folder) {
  const FileName shown{folderOf(folder.host), folder.shown.empty() ? "." : folder.shown};
  DIR* dir = ::opendir(shown.host.c_str());
  if (dir == nullptr) ioError("Cannot list the folder", shown);
  std::vector<std::string> found;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") found.push_back(entryName);
  }
  const int failed = errno;
  ::closedir(dir);
  if (failed != 0) {
    errno = failed;
    ioError("Cannot list the folder", shown);
  }
  return found;
}

std::string userText(std::uint32_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  const std::string id = "uid " + std::to_string(uid);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return id;
  return "user '" + std::string(found->pw_name) + "' (" + id + ")";
}

int givePermissionsOf(int fd, std::uint32_t databaseGroup, std::uint32_t databaseMode) {
  // The group first, as chown may clear bits; it fails where the process
  // is not in the group.
  (void)::fchown(fd, static_cast<uid_t>(-1), databaseGroup);
  struct stat st {};
  const bool grouped = ::fstat(fd, &st) == 0 && st.st_gid == databaseGroup;
  return ::fchmod(fd, grouped ? (databaseMode & 0666) : 0600) == 0 ? 0 : errno;
}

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

#include "jet/page/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "jet/base/error.h"
#include "common/wine_names.h"
#include "jet/page/file_system.h"

namespace lorvanta::jet {
namespace {

[[noreturn]] void ioError(const std::string& what, const FileName& name) {
  throwError(ErrorKind::Io, what + " '" + name.shown + "': " + std::strerror(errno) + ".");
}

[[noreturn]] void inUse(const std::string& why) {
  throwError(ErrorKind::Busy, "The database is in use by another program: " + why + ".");
}

struct flock byteRange(short type, std::uint64_t first, std::uint64_t last) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(first);
  lock.l_len = last == 0 ? 0 : static_cast<off_t>(last - first + 1);  // 0: to the end and beyond
  return lock;
}

// Open-file-description locks where the kernel has them, process locks else.
int fcntlLock(int fd, bool query, struct flock& lock) {
  int result = ::fcntl(fd, query ? F_OFD_GETLK : F_OFD_SETLK, &lock);
  if (result != 0 && errno == EINVAL) result = ::fcntl(fd, query ? F_GETLK : F_SETLK, &lock);
  return result;
}

// False when another holder has a conflicting lock; never waits.
bool tryLock(int fd, std::uint64_t first, std::uint64_t last, const FileName& name) {
  struct flock lock = byteRange(F_WRLCK, first, last);
  if (fcntlLock(fd, false, lock) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  ioError("Cannot lock", name);
}

bool userByteHeld(int fd, const FileName& name) {
  struct flock lock = byteRange(F_WRLCK, kJetFirstUserLock, kJetLastUserLock);
  if (fcntlLock(fd, true, lock) != 0) ioError("Cannot test the locks of", name);
  return lock.l_type != F_UNLCK;
}

// Never through a link, never blocking on a pipe; an existing name that is
// not an ordinary file is refused (ENOENT passes through for the caller).
int openFile(const FileName& name, int flags, const char* what) {
  int fd;
  do {
    fd = ::open(name.host.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ELOOP) {
    throwError(ErrorKind::Io, std::string("Cannot open ") + what + " '" + name.shown +
                                  "': it is a symbolic link; move it out of the folder and try again.");
  }
  if (fd < 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throwError(ErrorKind::Io, std::string("Cannot open ") + what + " '" + name.shown +
                                  "': it is not an ordinary file; move it out of the folder and try again.");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool sameFile(int fd, const FileName& name) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(name.host.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// A lock file we made is as private as the database (givePermissionsOf).
void likeDatabase(int fd, int databaseFd) {
  struct stat st {};
  if (::fstat(databaseFd, &st) != 0 || givePermissionsOf(fd, st.st_gid, st.st_mode) != 0) (void)::fchmod(fd, 0600);
}

}  // namespace

std::filesystem::path jetLockFileFor(const std::filesystem::path& database) {
  std::filesystem::path expected = database;
  expected.replace_extension(".ldb");
  const std::filesystem::path folder = database.has_parent_path() ? database.parent_path() : ".";
  return expected.parent_path() / matchEntry(folder, expected.filename().string());
}

bool jetLockFileHasLiveUser(const FileName& lockFile) {
  int fd = openFile(lockFile, O_RDONLY, "Jet's lock file");
  if (fd < 0) {
    if (errno == ENOENT) return false;
    ioError("Cannot open Jet's lock file", lockFile);
  }
  bool held = false;
  try {
    held = userByteHeld(fd, lockFile);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return held;
}

FileLock::FileLock(const FileName& database) {
  try {
    databaseFd_ = openFile(database, O_RDWR, "the database file");
    if (databaseFd_ < 0) ioError("Cannot open the database file", database);
    if (::flock(databaseFd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) inUse("'" + database.shown + "' is locked");
      ioError("Cannot lock the database file", database);
    }
    if (!tryLock(databaseFd_, 0, 0, database)) inUse("'" + database.shown + "' is locked");

    lockFile_ = database.beside(jetLockFileFor(database.host).filename().string());
    lockFileFd_ = openFile(lockFile_, O_RDWR | O_CREAT | O_EXCL, "Jet's lock file");
    if (lockFileFd_ >= 0) {
      likeDatabase(lockFileFd_, databaseFd_);
    } else if (errno == EEXIST) {
      lockFileFd_ = openFile(lockFile_, O_RDWR, "Jet's lock file");
    }
    if (lockFileFd_ < 0) ioError("Cannot open Jet's lock file", lockFile_);
    if (userByteHeld(lockFileFd_, lockFile_))
      inUse("'" + lockFile_.shown + "' shows another user of the database");
    if (!tryLock(lockFileFd_, kJetFirstUserLock, kJetLastLock, lockFile_))
      inUse("another program holds a lock in '" + lockFile_.shown + "'");
  } catch (...) {
    release();
    throw;
  }
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (lockFileFd_ >= 0) {
    // Deleted while our locks still keep every Jet out, whoever made it: one
    // we found had no user holding it, so a program that ended or crashed
    // left it, and Jet deletes it when its last user leaves. A held user byte
    // (impossible while we hold them all, but cheap to check) keeps the file.
    bool othersHold = true;
    try {
      othersHold = userByteHeld(lockFileFd_, lockFile_);
    } catch (const JetError&) {
    }
    if (!othersHold && sameFile(lockFileFd_, lockFile_)) ::unlink(lockFile_.host.c_str());
    ::close(lockFileFd_);
    lockFileFd_ = -1;
  }
  if (databaseFd_ >= 0) {
    ::close(databaseFd_);  // drops the fcntl lock and the flock
    databaseFd_ = -1;
  }
}

}  // namespace lorvanta::jet

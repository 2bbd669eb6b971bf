/*
 * Carries out the journal's operations on file names with POSIX calls, turning a failure into
 * JetError(Io) with the path and errno's text. Opened files are handed over as a PageFile; the
 * class itself holds no state. A create, remove or rename is durable only after syncDirectory() on
 * its folder.
 */
#include "jet/page/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "jet/base/error.h"

namespace lorvanta::jet {
namespace {

[[noreturn]] void ioError(const std::string& what, const std::filesystem::path& path) {
  throwError(ErrorKind::Io, what + " '" + path.string() + "': " + std::strerror(errno) + ".");
}

// The parent path of a bare file name is empty, and open() rejects an empty path, so the current
// folder is named explicitly.
std::filesystem::path folderOf(const std::filesystem::path& directory) {
  return directory.empty() ? std::filesystem::path(".") : directory;
}

}  // namespace

std::unique_ptr<PageFile> PosixFileSystem::create(const std::filesystem::path& path) {
  // O_EXCL makes the check and the creation one step, so an existing file is never opened or
  // emptied.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) ioError("Cannot create the file", path);
  ::close(fd);
  return openPageFile(path, true);
}

std::unique_ptr<PageFile> PosixFileSystem::openReadOnly(const std::filesystem::path& path) {
  return openPageFile(path, false);
}

FileKind PosixFileSystem::kind(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileKind::Missing;
    ioError("Cannot look up the file", path);
  }
  return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

void PosixFileSystem::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) ioError("Cannot delete the file", path);
}

void PosixFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The system's rename() silently replaces an existing target, hence the check. No call has
  // failed at this point, so errno is set for ioError() to describe.
  if (kind(to) != FileKind::Missing) {
    errno = EEXIST;
    ioError("Cannot rename the file to", to);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) ioError("Cannot rename the file", from);
}

void PosixFileSystem::syncDirectory(const std::filesystem::path& directory) {
  const std::filesystem::path folder = folderOf(directory);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ioError("Cannot open the folder", folder);
  // Some file systems cannot flush a folder (EINVAL); their names are then as
  // durable as they get.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    // close() may change errno, which ioError() still has to read.
    int saved = errno;
    ::close(fd);
    errno = saved;
    ioError("Cannot flush the folder", folder);
  }
  ::close(fd);
}

}  // namespace lorvanta::jet

// Writing a new database: never over an existing file, never half a file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "jet/create_database.h"
#include "jet/error.h"

namespace lorvanta::jet::create {

namespace {

// Reads errno, so call it before anything else can overwrite the failed call's value.
[[noreturn]] void ioError(const std::string& what, const std::filesystem::path& path) {
  throwError(ErrorKind::Io, what + " " + path.string() + ": " + std::strerror(errno) + ".");
}

void writeAll(int fd, const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted call wrote nothing and is repeated; a short write just moves `done` on.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop might never end.
    if (n <= 0) ioError("Cannot write", path);
    done += static_cast<std::size_t>(n);
  }
}

void syncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which means the current folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void createDatabase(const std::filesystem::path& path, const DatabaseSpec& design) {
  std::vector<std::uint8_t> bytes = buildDatabase(design);
  std::error_code ec;
  // Gives a clear message early; link() below is what really refuses an existing name.
  if (std::filesystem::exists(path, ec)) {
    throwError(ErrorKind::Io, "Cannot create " + path.string() + ": the file exists already.");
  }
  std::filesystem::path temp = path;
  // Kept in the target's folder because a hard link cannot cross file systems.
  temp += ".creating-" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) ioError("Cannot create", temp);
  try {
    writeAll(fd, bytes, temp);
    // Synced before linking, so that the final name never stands for data not yet flushed.
    if (::fsync(fd) != 0) ioError("Cannot sync", temp);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    // The message was built at the throw, so the cleanup cannot alter the reported cause.
    throw;
  }
  ::close(fd);
  // link() refuses an existing name, so a file made meanwhile is never replaced.
  if (::link(temp.c_str(), path.c_str()) != 0) {
    // unlink may change errno, and the message must give link's reason.
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    ioError("Cannot create", path);
  }
  ::unlink(temp.c_str());
  syncFolder(path.parent_path());
}

}  // namespace lorvanta::jet::create

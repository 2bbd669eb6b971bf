/*
 * Writes a finished database image to disk under a temporary name, then gives it its real name
 * with a hard link. The image is built first, so a design that is refused leaves nothing on disk.
 */
#include "jet/create/create_database_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "jet/base/error.h"
#include "jet/create/create_database.h"
#include "jet/page/file_system.h"

namespace lorvanta::jet::create {

void createDatabase(const std::filesystem::path& path, const DatabaseDesign& design) {
  std::vector<std::uint8_t> bytes = buildDatabase(design);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    throwError(ErrorKind::Io, "Cannot create " + path.string() + ": the file exists already.");
  }
  std::filesystem::path temp = path;
  // The temporary file sits in the target's directory because a hard link cannot cross file
  // systems; the process id keeps two processes apart.
  temp += ".creating-" + std::to_string(::getpid());
  PosixFileSystem fileSystem;
  try {
    std::unique_ptr<RandomAccessFile> file = fileSystem.create(temp, {});
    file->write(0, bytes);
    file->sync();
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // link() refuses an existing name, so a file made meanwhile is never replaced.
  if (::link(temp.c_str(), path.c_str()) != 0) {
    // Saved first, since unlink may overwrite errno.
    const int saved = errno;
    ::unlink(temp.c_str());
    throwError(ErrorKind::Io, "Cannot create " + path.string() + ": " + std::strerror(saved) + ".");
  }
  ::unlink(temp.c_str());
  fileSystem.syncDirectory(path.parent_path());
}

}  // namespace lorvanta::jet::create

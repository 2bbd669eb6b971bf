/*
 * Stores bytes at given offsets, either through a POSIX file descriptor or in a growing vector,
 * behind one interface. openPageFile checks what it opened and hands the descriptor to an object
 * that closes it when destroyed. Reads and writes in both kinds transfer the full span or throw,
 * so callers never handle short counts. Written data is durable in a real file only after sync.
 */
#include "jet/page/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "jet/base/error.h"

namespace lorvanta::jet {

namespace {

// Reads errno, so it must be called straight after the system call that failed.
[[noreturn]] void ioError(const std::string& what) {
  throwError(ErrorKind::Io, what + ": " + std::strerror(errno) + ".");
}

class PosixPageFile : public PageFile {
 public:
  PosixPageFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  ~PosixPageFile() override { ::close(fd_); }

  std::uint64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) ioError("Cannot read the size of the database file");
    return static_cast<std::uint64_t>(st.st_size);
  }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // pread may return fewer bytes than asked, so the loop goes on from what is done. It takes
      // an explicit offset and leaves the descriptor's own position alone.
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ioError("Cannot read the database file");
      // The end of the file is not a system error and sets no errno, so it gets its own message.
      if (n == 0) throwError(ErrorKind::Io, "Cannot read the database file: unexpected end of file.");
      done += static_cast<std::size_t>(n);
    }
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes also counts as a failure, because retrying it could loop forever.
      if (n <= 0) ioError("Cannot write the database file");
      done += static_cast<std::size_t>(n);
    }
  }
  void truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ioError("Cannot resize the database file");
  }
  void sync() override {
    if (::fsync(fd_) != 0) ioError("Cannot flush the database file");
  }
  bool writable() const override { return writable_; }
  bool tryLockExclusive() override {
    // The zeroed start and length, with SEEK_SET, cover the whole file however far it grows. A
    // write lock needs a descriptor open for writing, so a read-only file takes a shared lock
    // instead. The locks belong to the process, and closing any of its descriptors for this file
    // releases them.
    struct flock lock {};
    lock.l_type = writable_ ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_SETLK, &lock) == 0) return true;
    if (errno == EACCES || errno == EAGAIN) return false;
    ioError("Cannot lock the database file");
  }
  void unlock() override {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd_, F_SETLK, &lock);
  }

 private:
  int fd_;
  bool writable_;
};

}  // namespace

std::unique_ptr<PageFile> openPageFile(const std::filesystem::path& path, bool writable) {
  // Non-blocking, so that a pipe of that name cannot stall the open; it is
  // refused below. Regular files ignore the flag.
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ioError("Cannot open the file '" + path.string() + "'");
  struct stat st {};
  // The check is made on the descriptor, so it applies to the very file that was opened, even if
  // the path is renamed meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throwError(ErrorKind::Io, "Cannot open the file '" + path.string() + "': it is not an ordinary file.");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixPageFile>(fd, writable);
}

void MemoryPageFile::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Subtracting after the first test avoids the overflow that adding offset and length could
  // cause. With 4096 bytes held, 96 bytes at 4000 can be read and 97 cannot.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    throwError(ErrorKind::Io, "Cannot read the database file: unexpected end of file.");
  }
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

void MemoryPageFile::write(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (!writable_) throwError(ErrorKind::Io, "Cannot write the database file: it is read-only.");
  // Writing past the end grows the buffer and fills any gap with zeros: 4096 bytes written at 8192
  // into a 4096-byte buffer make it 12288 long.
  if (offset + data.size() > bytes_.size()) bytes_.resize(offset + data.size());
  std::memcpy(bytes_.data() + offset, data.data(), data.size());
}

void MemoryPageFile::truncate(std::uint64_t size) { bytes_.resize(size); }

bool MemoryPageFile::tryLockExclusive() {
  // The flag belongs to this object, so a second attempt fails until unlock, even from the same
  // caller.
  if (locked_) return false;
  locked_ = true;
  return true;
}

}  // namespace lorvanta::jet

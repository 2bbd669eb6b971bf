/*
 * Implements byte storage twice, over a POSIX descriptor and over a byte vector, behind one
 * interface. Opening by name checks the kind of file on the descriptor and then wraps it in an
 * object that closes it when destroyed. Reads and writes carry their own offset, so calls do not
 * depend on a file position left by earlier ones. Failures are thrown as Io errors.
 */
#include "jet/page/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "jet/base/error.h"

namespace lorvanta::jet {

namespace {

class PosixFile : public RandomAccessFile {
 public:
  PosixFile(int fd, bool writable, std::string shownName)
      : fd_(fd), writable_(writable), shownName_(std::move(shownName)) {}
  ~PosixFile() override { ::close(fd_); }

  std::uint64_t size() override {
    // Asked of the system at each call, not cached, so the answer follows earlier writes and
    // truncations.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) ioError("Cannot read the size of");
    return static_cast<std::uint64_t>(st.st_size);
  }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // One call may deliver fewer bytes than asked. If 4096 are wanted and 1000 arrive, the next
      // turn asks for 3096 at offset + 1000.
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      // A signal interrupted the call before anything was transferred; `done` is unchanged, so the
      // same range is asked for again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ioError("Cannot read");
      if (n == 0) throwError(ErrorKind::Io, "Cannot read '" + shownName_ + "': unexpected end of file.");
      done += static_cast<std::size_t>(n);
    }
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ioError("Cannot write");
      done += static_cast<std::size_t>(n);
    }
  }
  void truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ioError("Cannot resize");
  }
  void sync() override {
    if (::fsync(fd_) != 0) ioError("Cannot flush");
  }
  bool writable() const override { return writable_; }

 private:
  [[noreturn]] void ioError(const std::string& what) const {
    throwError(ErrorKind::Io, what + " '" + shownName_ + "': " + std::strerror(errno) + ".");
  }

  int fd_;
  bool writable_;
  std::string shownName_;
};

}  // namespace

std::unique_ptr<RandomAccessFile> randomAccessFileOn(int fd, bool writable, const std::string& shownName) {
  return std::make_unique<PosixFile>(fd, writable, shownName);
}

std::unique_ptr<RandomAccessFile> openRandomAccessFile(const FileName& name, bool writable, bool followLink) {
  // Non-blocking, so that a pipe of that name cannot stall the open; it is
  // refused below. Regular files ignore the flag.
  int fd = ::open(name.host.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0 && errno == ELOOP) {
    throwError(ErrorKind::Io, "Cannot open the file '" + name.shown + "': it is a symbolic link.");
  }
  if (fd < 0) {
    throwError(ErrorKind::Io, "Cannot open the file '" + name.shown + "': " + std::strerror(errno) + ".");
  }
  // Asked of the open descriptor, not the name, so the file judged is the one opened even if the
  // name is replaced meanwhile.
  struct stat st {};
  // No object owns the descriptor yet, so this path has to close it before throwing.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throwError(ErrorKind::Io, "Cannot open the file '" + name.shown + "': it is not an ordinary file.");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return randomAccessFileOn(fd, writable, name.shown);
}

void InMemoryFile::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  // The offset is tested first so that the subtraction cannot wrap. With 100 bytes held, 20 bytes
  // at offset 90 are refused because only 10 remain.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    throwError(ErrorKind::Io, "Cannot read the database file: unexpected end of file.");
  }
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

void InMemoryFile::write(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (!writable_) throwError(ErrorKind::Io, "Cannot write the database file: it is read-only.");
  // Writing past the end grows the buffer, and any gap is filled with zeros: 4 bytes at offset 16
  // of a 10-byte buffer make it 20 long, with bytes 10 to 15 zero.
  if (offset + data.size() > bytes_.size()) bytes_.resize(offset + data.size());
  std::memcpy(bytes_.data() + offset, data.data(), data.size());
}

void InMemoryFile::truncate(std::uint64_t size) { bytes_.resize(size); }

}  // namespace lorvanta::jet

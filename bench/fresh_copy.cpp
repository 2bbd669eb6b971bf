#include "fresh_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "jet/page/file_system.h"

namespace lorvanta::bench {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = 1 << 20;

class File {
 public:
  File(const fs::path& path, int flags) : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) fail("cannot open");
  }
  ~File() { ::close(fd_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t read(std::vector<char>& buffer, off_t at) const {
    const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), at);
    if (n < 0) fail("cannot read");
    return static_cast<std::size_t>(n);
  }
  void write(const char* bytes, std::size_t size, off_t at) const {
    if (::pwrite(fd_, bytes, size, at) != static_cast<ssize_t>(size)) fail("cannot write");
  }
  off_t size() const {
    struct stat s{};
    if (::fstat(fd_, &s) != 0) fail("cannot stat");
    return s.st_size;
  }
  void truncate(off_t size) const {
    if (::ftruncate(fd_, size) != 0) fail("cannot truncate");
  }
  void sync() const {
    if (::fsync(fd_) != 0) fail("cannot sync");
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string(what) + " " + path_.string() + ": " + std::strerror(errno));
  }

  fs::path path_;
  int fd_;
};

void removeLeftovers(const fs::path& target) {
  fs::remove(target.string() + "-journal");
  fs::remove(fs::path(target).replace_extension(".ldb"));
}

}  // namespace

void makeFreshCopy(const fs::path& source, const fs::path& target) {
  fs::create_directories(target.parent_path());
  removeLeftovers(target);
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  File(target, O_RDWR).sync();
  jet::PosixFileSystem().syncDirectory(target.parent_path());
}

void restoreFreshCopy(const fs::path& source, const fs::path& target) {
  removeLeftovers(target);
  const File from(source, O_RDONLY);
  const File to(target, O_RDWR);
  std::vector<char> original(kBlock), changed(kBlock);
  for (off_t at = 0;; at += kBlock) {
    const std::size_t n = from.read(original, at);
    if (n == 0) break;
    if (to.read(changed, at) != n || std::memcmp(original.data(), changed.data(), n) != 0)
      to.write(original.data(), n, at);
  }
  if (to.size() != from.size()) to.truncate(from.size());
  to.sync();
  jet::PosixFileSystem().syncDirectory(target.parent_path());
}

}  // namespace lorvanta::bench

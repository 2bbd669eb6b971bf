/*
 * Simulates I/O errors and machine stops by passing file operations on to a real file system until
 * a chosen one is reached. FaultFile and FaultFileSystem report to the same admit(), so one
 * counter runs across all files and folders. Once stopped_ is set, checkRunning() makes later
 * reads, queries and changes throw.
 */
#include "fault_file_system.h"

#include "jet/base/error.h"

namespace lorvanta::jet::testing {
namespace {

class FaultFile final : public PageFile {
 public:
  // Holds the file system by reference, so that object must outlive each file it wraps.
  FaultFile(FaultFileSystem& fs, std::unique_ptr<PageFile> inner) : fs_(fs), inner_(std::move(inner)) {}

  std::uint64_t size() override {
    fs_.checkRunning();
    return inner_->size();
  }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    fs_.checkRunning();
    inner_->read(offset, out);
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (!fs_.admit(true)) {
      inner_->write(offset, data);
      return;
    }
    // Half is rounded down: of 4096 bytes 2048 are written, of a single byte none.
    inner_->write(offset, data.first(data.size() / 2));
    throwError(ErrorKind::Io, "Torn write: the machine stopped.");
  }
  void truncate(std::uint64_t size) override {
    fs_.admit(false);
    inner_->truncate(size);
  }
  void sync() override {
    fs_.admit(false);
    inner_->sync();
  }
  bool writable() const override { return inner_->writable(); }
  // Locking bypasses the fault check, so a lock can still be released after the simulated stop.
  bool tryLockExclusive() override { return inner_->tryLockExclusive(); }
  void unlock() override { inner_->unlock(); }

 private:
  FaultFileSystem& fs_;
  std::unique_ptr<PageFile> inner_;
};

}  // namespace

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::None: return "none";
    case Fault::Fail: return "fail";
    case Fault::Tear: return "tear";
    case Fault::Crash: return "crash";
  }
  return "?";
}

bool FaultFileSystem::admit(bool isWrite) {
  checkRunning();
  ++operations_;
  // The count is raised before this test, so the first operation is number 1 and an at_ of 0 never
  // fires.
  if (operations_ != at_ || fault_ == Fault::None) return false;
  // stopped_ stays false here, so later operations go through and the error occurs once.
  if (fault_ == Fault::Fail)
    throwError(ErrorKind::Io, "Injected I/O error at operation " + std::to_string(at_) + ".");
  stopped_ = true;
  // Only a write can be torn; for other operations Tear acts like Crash.
  if (fault_ == Fault::Tear && isWrite) return true;
  throwError(ErrorKind::Io, "The machine stopped at operation " + std::to_string(at_) + ".");
}

void FaultFileSystem::checkRunning() const {
  if (stopped_) throwError(ErrorKind::Io, "The machine has stopped.");
}

std::unique_ptr<PageFile> FaultFileSystem::create(const std::filesystem::path& path) {
  admit(false);
  return wrap(inner_.create(path));
}

std::unique_ptr<PageFile> FaultFileSystem::openReadOnly(const std::filesystem::path& path) {
  checkRunning();
  return wrap(inner_.openReadOnly(path));
}

FileKind FaultFileSystem::kind(const std::filesystem::path& path) {
  checkRunning();
  return inner_.kind(path);
}

void FaultFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  admit(false);
  inner_.rename(from, to);
}

void FaultFileSystem::remove(const std::filesystem::path& path) {
  admit(false);
  inner_.remove(path);
}

void FaultFileSystem::syncDirectory(const std::filesystem::path& directory) {
  admit(false);
  inner_.syncDirectory(directory);
}

std::unique_ptr<PageFile> FaultFileSystem::wrap(std::unique_ptr<PageFile> file) {
  return std::make_unique<FaultFile>(*this, std::move(file));
}

}  // namespace lorvanta::jet::testing

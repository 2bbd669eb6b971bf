/*
 * Wraps another file system and makes one chosen operation fail, tear or stop the simulated
 * machine. Operations that change something pass through admit, which counts and logs them and
 * decides whether the fault is due; the others only ask checkRunning. Files are handed out wrapped
 * and report to the same FaultFileSystem, so a single count runs across all files and directory
 * operations. That object must therefore outlive the files it hands out.
 */
#include "fault_file_system.h"

#include "jet/base/error.h"

namespace lorvanta::jet::testing {
namespace {

class FaultFile final : public RandomAccessFile {
 public:
  FaultFile(FaultFileSystem& fs, std::unique_ptr<RandomAccessFile> inner, std::string name)
      : fs_(fs), inner_(std::move(inner)), name_(std::move(name)) {}

  std::uint64_t size() override {
    fs_.checkRunning();
    return inner_->size();
  }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    fs_.checkRunning();
    inner_->read(offset, out);
    // Counted after the inner read, so a read that throws adds nothing.
    fs_.countRead(out.size());
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (!fs_.admit(true, "write " + name_)) {
      inner_->write(offset, data);
      return;
    }
    // Half the data reaches the inner file, 2048 bytes of 4096, before the error. admit has
    // already marked the machine as stopped, so later calls fail too.
    inner_->write(offset, data.first(data.size() / 2));
    throwError(ErrorKind::Io, "Torn write: the machine stopped.");
  }
  void truncate(std::uint64_t size) override {
    // The result can be ignored: with false for isWrite, admit either returns false or throws.
    fs_.admit(false, "truncate " + name_);
    inner_->truncate(size);
  }
  void sync() override {
    fs_.admit(false, "sync " + name_);
    inner_->sync();
  }
  bool writable() const override { return inner_->writable(); }

 private:
  FaultFileSystem& fs_;
  std::unique_ptr<RandomAccessFile> inner_;
  std::string name_;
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

// Returns true only for a torn write, and the caller must then write the partial data and throw.
// Fail and Crash throw here, before the inner operation has run.
bool FaultFileSystem::admit(bool isWrite, const std::string& what) {
  checkRunning();
  ++operations_;
  log_.push_back(what);
  // The count is raised first, so operations are numbered from 1: with at_ at 3, two pass and the
  // third is hit, and it is already in the log. After Fail the later ones go through again, since
  // stopped_ stays false.
  if (operations_ != at_ || fault_ == Fault::None) return false;
  if (fault_ == Fault::Fail)
    throwError(ErrorKind::Io, "Injected I/O error at operation " + std::to_string(at_) + ".");
  stopped_ = true;
  // Only a write can be torn; at any other operation Tear acts like Crash.
  if (fault_ == Fault::Tear && isWrite) return true;
  throwError(ErrorKind::Io, "The machine stopped at operation " + std::to_string(at_) + ".");
}

void FaultFileSystem::checkRunning() const {
  if (stopped_) throwError(ErrorKind::Io, "The machine has stopped.");
}

std::unique_ptr<RandomAccessFile> FaultFileSystem::create(const std::filesystem::path& path, const std::filesystem::path& like) {
  admit(false, "create " + path.string());
  std::unique_ptr<RandomAccessFile> file = wrap(inner_.create(path, like), path);
  // Runs once the file exists but before the caller receives it, and not at all when the creation
  // failed.
  if (afterCreate) afterCreate(path);
  return file;
}

std::unique_ptr<RandomAccessFile> FaultFileSystem::openLocked(const std::filesystem::path& database) {
  checkRunning();
  return wrap(inner_.openLocked(database), database);
}

std::filesystem::path FaultFileSystem::resolve(const std::filesystem::path& path) {
  checkRunning();
  return inner_.resolve(path);
}

bool FaultFileSystem::canWrite(const std::filesystem::path& path) {
  checkRunning();
  return inner_.canWrite(path);
}

std::unique_ptr<RandomAccessFile> FaultFileSystem::openReadOnly(const std::filesystem::path& path) {
  checkRunning();
  return wrap(inner_.openReadOnly(path), path);
}

FileKind FaultFileSystem::kind(const std::filesystem::path& path) {
  checkRunning();
  return inner_.kind(path);
}

void FaultFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  admit(false, "rename " + from.string());
  inner_.rename(from, to);
}

void FaultFileSystem::remove(const std::filesystem::path& path) {
  admit(false, "remove " + path.string());
  inner_.remove(path);
}

void FaultFileSystem::syncDirectory(const std::filesystem::path& directory) {
  admit(false, "syncdir " + directory.string());
  inner_.syncDirectory(directory);
}

std::unique_ptr<RandomAccessFile> FaultFileSystem::wrap(std::unique_ptr<RandomAccessFile> file, const std::filesystem::path& path) {
  return std::make_unique<FaultFile>(*this, std::move(file), path.string());
}

}  // namespace lorvanta::jet::testing

/*
 * Passes file operations on to a wrapped file system while counting the ones that change
 * something, and makes the chosen one go wrong. Changing calls go through admit before the inner
 * call; reads and nearly all queries go through checkRunning alone. Files are wrapped as FaultFile
 * objects that report to the same FaultFileSystem, so one counter, one log and one stopped state
 * cover them together. The FaultFileSystem has to outlive those files, because they keep a
 * reference to it.
 */
#include "jet/testing/fault_file_system.h"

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
    // Added after the inner read, so a read that throws counts no bytes.
    fs_.countRead(out.size());
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    if (!fs_.admit(true, "write " + name_)) {
      inner_->write(offset, data);
      return;
    }
    // admit has already stopped the machine, so the half goes straight to the inner file. A
    // 4096-byte write leaves its first 2048 bytes; a one-byte write leaves none.
    inner_->write(offset, data.first(data.size() / 2));
    throwError(ErrorKind::Io, "Torn write: the machine stopped.");
  }
  void truncate(std::uint64_t size) override {
    // The result can be ignored: without isWrite, admit either returns false or throws.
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

bool FaultFileSystem::admit(bool isWrite, const std::string& what) {
  // Checked before counting, so attempts after a stop enter neither the count nor the log.
  checkRunning();
  ++operations_;
  log_.push_back(what);
  // Counting starts at 1, and the operation chosen by `at_` is logged even though it fails. Fail
  // strikes once: a retry gets the next number and is admitted.
  if (operations_ != at_ || fault_ == Fault::None) return false;
  if (fault_ == Fault::Fail)
    throwError(ErrorKind::Io, "Injected I/O error at operation " + std::to_string(at_) + ".");
  stopped_ = true;
  // Tear on anything but a write behaves like Crash, as there is no half to apply.
  if (fault_ == Fault::Tear && isWrite) return true;
  throwError(ErrorKind::Io, "The machine stopped at operation " + std::to_string(at_) + ".");
}

void FaultFileSystem::checkRunning() const {
  if (stopped_) throwError(ErrorKind::Io, "The machine has stopped.");
}

std::unique_ptr<RandomAccessFile> FaultFileSystem::create(const FileName& name, const std::filesystem::path& like) {
  const std::filesystem::path& path = name.host;
  admit(false, "create " + path.string());
  std::unique_ptr<RandomAccessFile> file = wrap(inner_.create(name, like), path);
  if (afterCreate) afterCreate(path);
  return file;
}

std::unique_ptr<RandomAccessFile> FaultFileSystem::openLocked(const FileName& database) {
  // Opening takes no number, so extra opens do not shift which operation `at_` selects.
  checkRunning();
  return wrap(inner_.openLocked(database), database.host);
}

std::filesystem::path FaultFileSystem::resolve(const FileName& name) {
  checkRunning();
  return inner_.resolve(name);
}

bool FaultFileSystem::canWrite(const FileName& name) {
  checkRunning();
  return inner_.canWrite(name);
}

std::uint32_t FaultFileSystem::owner(const FileName& name) {
  checkRunning();
  // An entry here wins without asking the inner file system, so the file need not exist there.
  if (const auto it = owners.find(name.host); it != owners.end()) return it->second;
  return inner_.owner(name);
}

// Answers even after a stop, unlike the other queries.
std::uint32_t FaultFileSystem::runningUser() { return inner_.runningUser(); }

std::vector<std::string> FaultFileSystem::names(const FileName& folder) {
  checkRunning();
  return inner_.names(folder);
}

std::unique_ptr<RandomAccessFile> FaultFileSystem::openReadOnly(const FileName& name) {
  checkRunning();
  return wrap(inner_.openReadOnly(name), name.host);
}

FileKind FaultFileSystem::kind(const FileName& name) {
  checkRunning();
  return inner_.kind(name);
}

void FaultFileSystem::rename(const FileName& from, const FileName& to) {
  admit(false, "rename " + from.host.string());
  inner_.rename(from, to);
}

void FaultFileSystem::remove(const FileName& name) {
  admit(false, "remove " + name.host.string());
  inner_.remove(name);
}

void FaultFileSystem::syncDirectory(const FileName& directory) {
  admit(false, "syncdir " + directory.host.string());
  inner_.syncDirectory(directory);
}

// With the default empty path, the file's log entries name the operation but no file.
std::unique_ptr<RandomAccessFile> FaultFileSystem::wrap(std::unique_ptr<RandomAccessFile> file, const std::filesystem::path& path) {
  return std::make_unique<FaultFile>(*this, std::move(file), path.string());
}

}  // namespace lorvanta::jet::testing

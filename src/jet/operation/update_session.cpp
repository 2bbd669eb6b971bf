#include "jet/operation/update_session.h"

#include <unistd.h>

#include "jet/base/error.h"
#include "jet/page/journal.h"

namespace lorvanta::jet {

namespace {

// The database file while a FileLock holds it: the pager's own lock request
// is already answered (a second lock on another descriptor would conflict
// with ours).
class HeldPageFile final : public PageFile {
 public:
  explicit HeldPageFile(std::unique_ptr<PageFile> inner) : inner_(std::move(inner)) {}
  std::uint64_t size() override { return inner_->size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override { inner_->read(offset, out); }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override { inner_->write(offset, data); }
  void truncate(std::uint64_t size) override { inner_->truncate(size); }
  void sync() override { inner_->sync(); }
  bool writable() const override { return inner_->writable(); }
  bool tryLockExclusive() override { return true; }
  void unlock() override {}

 private:
  std::unique_ptr<PageFile> inner_;
};

}  // namespace

UpdateSession::UpdateSession(const std::filesystem::path& path, const std::u16string& password)
    : path_(path) {
  if (::access(path.c_str(), W_OK) != 0) {
    // What such a file holds is half of an update until the journal is applied.
    const std::filesystem::path journal = journalPathFor(path);
    if (fileSystem_.exists(journal)) {
      throwError(ErrorKind::Io, "An update of the database was interrupted ('" + journal.string() +
                                    "' is beside it) and must be finished by opening the database where "
                                    "the file can be written; here it is read-only. Nothing was read.");
    }
    database_ = Database::open(openPageFile(path, false), password);
    return;
  }
  lock_.emplace(path);
  auto file = std::make_unique<HeldPageFile>(openPageFile(path, true));
  recoverJournal(fileSystem_, path_, *file);
  database_ = Database::open(std::move(file), password);
}

RowLocation UpdateSession::insert(Table& table, const NewRow& row, double now) {
  RollbackJournal journal(fileSystem_, path_);
  return insertRow(*database_, table, row, journal, now);
}

void UpdateSession::commit(RowBatch& batch) {
  RollbackJournal journal(fileSystem_, path_);
  batch.commit(journal);
}

}  // namespace lorvanta::jet

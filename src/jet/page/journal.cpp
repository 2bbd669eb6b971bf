#include "jet/page/journal.h"

#include <random>
#include <string>

#include "jet/base/error.h"
#include "jet/page/journal_format.h"
#include "jet/page/journal_restore.h"

namespace lorvanta::jet {
namespace {

std::uint32_t randomSalt() {
  std::random_device device;
  return static_cast<std::uint32_t>(device());
}

}  // namespace

std::filesystem::path journalPathFor(const std::filesystem::path& database) {
  std::filesystem::path journal = database;
  journal += "-journal";
  return journal;
}

FileName journalNameFor(const FileName& database) { return database.withSuffix("-journal"); }

RollbackJournal::RollbackJournal(FileSystem& fileSystem, const FileName& database)
    : fileSystem_(fileSystem), database_(database), journal_(journalNameFor(database)) {}

void RollbackJournal::save(const PendingCommit& commit) {
  if (state_ != State::Idle) throwError(ErrorKind::Unsupported, "A journal holds one commit only.");
  if (fileSystem_.exists(journal_)) {
    throwError(ErrorKind::Io, "'" + journal_.shown +
                                  "' is left from an interrupted write; open the database again "
                                  "to restore it. Nothing was written.");
  }
  const journal::Contents contents = journal::contentsOf(commit);
  std::unique_ptr<RandomAccessFile> file;
  bool created = false;
  try {
    file = fileSystem_.create(journal_, database_.host);
    created = true;
    const std::uint32_t salt = randomSalt();
    const std::vector<std::uint8_t> header = journal::encodeHeader(contents, salt);
    file->write(0, header);
    std::uint64_t offset = journal::kRecordsOffset;
    auto put = [&](const std::vector<std::uint8_t>& record) {
      file->write(offset, record);
      offset += record.size();
    };
    for (const auto& page : contents.rewritten) put(journal::encodeRecord(page, salt));
    for (const auto& page : contents.appended) put(journal::encodeRecord(page, salt));
    file->sync();
    // Only now is the journal complete; the seal says so, in two places so
    // that neither a cut end nor a damaged start loses it.
    const std::vector<std::uint8_t> seal = journal::encodeSeal(header, offset);
    file->write(journal::kSealOffset, seal);
    file->write(offset, seal);
    file->sync();
    file.reset();
    fileSystem_.syncDirectory(journal_.folder());
  } catch (const JetError& error) {
    file.reset();
    try {
      if (created) removeDurably(fileSystem_, journal_);
    } catch (const JetError&) {
      // Left behind it is harmless: without its seal it is deleted on the
      // next open; sealed (only the folder sync failed), it finds the file
      // untouched, and rolling back writes what the file holds.
    }
    throwError(ErrorKind::Io, "The journal '" + journal_.shown + "' could not be written: " +
                                  error.what() + " Nothing was written to the database.");
  }
  originalFileSize_ = commit.originalFileSize;
  originals_ = commit.originals;
  state_ = State::Saved;
}

void RollbackJournal::clear() {
  if (state_ != State::Saved) return;
  fileSystem_.remove(journal_);
  try {
    fileSystem_.syncDirectory(journal_.folder());
  } catch (const JetError&) {
    // The caller says what is written (uncertain()); the cause is told once.
    state_ = State::Uncertain;
    throw;
  }
  state_ = State::Committed;
  originals_.clear();
}

void RollbackJournal::undo(RandomAccessFile& database) {
  if (state_ != State::Saved) return;
  try {
    restorePages(database, originals_, originalFileSize_);
    removeDurably(fileSystem_, journal_);
  } catch (const JetError& error) {
    throwError(ErrorKind::Io, std::string(error.what()) + " The database is restored from '" +
                                  journal_.shown + "' when it is next opened.");
  }
  state_ = State::Idle;
  originals_.clear();
}

}  // namespace lorvanta::jet

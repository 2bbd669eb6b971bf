/*
 * Keeps the original bytes of database pages in a side file so that a failed or interrupted write
 * can be undone. save() must succeed before the database is changed: it writes header and records,
 * then syncs the file and its folder. After that, clear() makes the change final by deleting the
 * file, while undo(), also run by the destructor, writes the originals back and shortens the
 * database. If the process dies in between, recoverJournal() decodes the file at the next open and
 * does the same restore. state_ decides which of the class's calls take effect.
 */
#include "jet/journal.h"

#include <array>
#include <random>
#include <set>
#include <string>

#include "jet/error.h"

namespace lorvanta::jet {
namespace {

// Journal layout (our own format, little-endian):
//   header, 32 bytes: magic[8], u32 page size, u32 record count, u64 original
//                     database length, u32 salt, u32 CRC-32 of bytes 0..27
//   records:          u32 page number, original image[4096], u32 CRC-32 of
//                     (salt, page number, image)
constexpr std::array<std::uint8_t, 8> kMagic = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kPageSize = format::kPageSize;
constexpr std::size_t kRecordSize = 4 + kPageSize + 4;

using Original = std::pair<std::uint32_t, PageData>;

// Inverting on entry and exit lets calls be chained: passing one call's result as crc continues
// the sum as if the bytes were one run, starting from 0. recordChecksum() relies on this.
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint64_t get64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The salt goes in first, so a record written under a different salt does not pass for one of this
// journal even when its page and image are intact.
std::uint32_t recordChecksum(std::uint32_t salt, const std::uint8_t* record) {
  std::array<std::uint8_t, 4> saltBytes{};
  put32(saltBytes.data(), salt);
  std::uint32_t crc = crc32(0, saltBytes);
  return crc32(crc, std::span(record, 4 + kPageSize));
}

std::vector<std::uint8_t> encodeHeader(std::uint32_t records, std::uint64_t originalLength,
                                       std::uint32_t salt) {
  std::vector<std::uint8_t> h(kHeaderSize);
  std::copy(kMagic.begin(), kMagic.end(), h.begin());
  put32(&h[8], kPageSize);
  put32(&h[12], records);
  put64(&h[16], originalLength);
  put32(&h[24], salt);
  put32(&h[28], crc32(0, std::span(h.data(), 28)));
  return h;
}

std::vector<std::uint8_t> encodeRecord(const Original& original, std::uint32_t salt) {
  std::vector<std::uint8_t> r(kRecordSize);
  put32(&r[0], original.first);
  std::copy(original.second.begin(), original.second.end(), r.begin() + 4);
  put32(&r[4 + kPageSize], recordChecksum(salt, r.data()));
  return r;
}

// True when bytes are a complete journal as save() writes it; fills the
// originals and the original length.
bool decodeJournal(const std::vector<std::uint8_t>& bytes, std::uint64_t& originalLength,
                   std::vector<Original>& originals) {
  if (bytes.size() < kHeaderSize) return false;
  const std::uint8_t* h = bytes.data();
  if (!std::equal(kMagic.begin(), kMagic.end(), h)) return false;
  if (get32(h + 28) != crc32(0, std::span(h, 28))) return false;
  if (get32(h + 8) != kPageSize) return false;
  // Widened to 64 bits so that records * kRecordSize below cannot wrap for any 32-bit count.
  const std::uint64_t records = get32(h + 12);
  originalLength = get64(h + 16);
  const std::uint32_t salt = get32(h + 24);
  // The length must match exactly: a record takes 4 + 4096 + 4 = 4104 bytes, so 2 records need 32
  // + 8208 = 8240. A torn tail or surplus bytes make the whole journal invalid.
  if (bytes.size() != kHeaderSize + records * kRecordSize) return false;
  if (originalLength % kPageSize != 0) return false;
  const std::uint64_t pageCount = originalLength / kPageSize;
  originals.clear();
  std::set<std::uint32_t> seen;
  for (std::uint64_t i = 0; i < records; ++i) {
    const std::uint8_t* r = h + kHeaderSize + i * kRecordSize;
    if (get32(r + 4 + kPageSize) != recordChecksum(salt, r)) return false;
    const std::uint32_t page = get32(r);
    if (page >= pageCount) return false;
    if (!seen.insert(page).second) return false;
    Original original{page, {}};
    std::copy(r + 4, r + 4 + kPageSize, original.second.begin());
    originals.push_back(original);
  }
  return true;
}

// Puts the original pages back and cuts off appended ones, durably.
void restore(PageFile& database, const std::vector<Original>& originals, std::uint64_t originalSize) {
  // Without the widening, offsets would wrap at 32 bits from page 1048576 on.
  for (const auto& [page, image] : originals) database.write(std::uint64_t{page} * kPageSize, image);
  database.truncate(originalSize);
  // Has to finish before the callers delete the journal, which is still needed if these writes are
  // lost in a crash.
  database.sync();
}

void removeDurably(FileSystem& fs, const std::filesystem::path& path) {
  fs.remove(path);
  fs.syncDirectory(path.parent_path());
}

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

// databasePath_ has to be declared before journalPath_ in the class, since members are initialised
// in declaration order and the journal's path is taken from the member already filled.
RollbackJournal::RollbackJournal(FileSystem& fileSystem, std::filesystem::path databasePath,
                                 PageFile& database)
    : fileSystem_(fileSystem),
      databasePath_(std::move(databasePath)),
      journalPath_(journalPathFor(databasePath_)),
      database_(database) {}

RollbackJournal::~RollbackJournal() {
  try {
    undo();
  } catch (const JetError&) {
    // The journal stays; the next open rolls back.
  }
}

void RollbackJournal::save(std::uint64_t originalFileSize, const std::vector<Original>& originals) {
  if (state_ != State::Idle) throwError(ErrorKind::Unsupported, "A journal holds one commit only.");
  // An existing journal may hold the only originals of a half-written database, so it is left
  // alone.
  if (fileSystem_.exists(journalPath_)) {
    throwError(ErrorKind::Io, "'" + journalPath_.string() +
                                  "' is left from an interrupted write; open the database again "
                                  "to restore it. Nothing was written.");
  }
  std::unique_ptr<PageFile> journal = fileSystem_.create(journalPath_);
  try {
    const std::uint32_t salt = randomSalt();
    journal->write(0, encodeHeader(static_cast<std::uint32_t>(originals.size()), originalFileSize, salt));
    std::uint64_t offset = kHeaderSize;
    for (const Original& original : originals) {
      journal->write(offset, encodeRecord(original, salt));
      offset += kRecordSize;
    }
    // File content first, then the folder entry: both have to be durable before the caller touches
    // the database, or a crash could leave changed pages with no journal to restore them.
    journal->sync();
    journal.reset();
    fileSystem_.syncDirectory(journalPath_.parent_path());
  } catch (const JetError& error) {
    journal.reset();
    try {
      removeDurably(fileSystem_, journalPath_);
    } catch (const JetError&) {
      // Never synced completely, so the next open finds it invalid and deletes it.
    }
    throwError(ErrorKind::Io, std::string(error.what()) + " Nothing was written to the database.");
  }
  // Reached only once the journal is durable; the copies serve undo(), which does not read the
  // file back.
  originalFileSize_ = originalFileSize;
  originals_ = originals;
  state_ = State::Saved;
}

void RollbackJournal::clear() {
  if (state_ != State::Saved) return;
  // This deletion is the commit. If it throws, state_ is still Saved and undo() can restore the
  // old pages.
  fileSystem_.remove(journalPath_);
  try {
    fileSystem_.syncDirectory(journalPath_.parent_path());
  } catch (const JetError& error) {
    // The file is gone but its removal may not survive a crash. Leaving Saved keeps the destructor
    // from rolling back a change that is already written.
    state_ = State::Uncertain;
    throwError(ErrorKind::Io, std::string(error.what()) +
                                  " The change is written, but a crash before the database is "
                                  "next opened may undo it.");
  }
  state_ = State::Committed;
  originals_.clear();
}

void RollbackJournal::undo() {
  if (state_ != State::Saved) return;
  try {
    restore(database_, originals_, originalFileSize_);
    removeDurably(fileSystem_, journalPath_);
  } catch (const JetError& error) {
    throwError(ErrorKind::Io, std::string(error.what()) + " The database is restored from '" +
                                  journalPath_.string() + "' when it is next opened.");
  }
  // Back to Idle, so save() may be called again, unlike after clear(), whose Committed state
  // refuses it.
  state_ = State::Idle;
  originals_.clear();
}

RecoveryOutcome recoverJournal(FileSystem& fs, const std::filesystem::path& databasePath,
                               PageFile& database) {
  const std::filesystem::path journalPath = journalPathFor(databasePath);
  if (!fs.exists(journalPath)) return RecoveryOutcome::NoJournal;
  try {
    const std::uint64_t databaseSize = database.size();
    std::vector<std::uint8_t> bytes;
    {
      std::unique_ptr<PageFile> journal = fs.openReadOnly(journalPath);
      // Checked before the buffer is sized, so an oversized file is not loaded; the buffer then
      // stays empty, fails decoding and the file is discarded. For 3 database pages the limit is
      // 32 + 3 * 4104 = 12344 bytes.
      const std::uint64_t journalSize = journal->size();
      // A journal of ours never holds more pages than the database has.
      if (journalSize <= kHeaderSize + (databaseSize / kPageSize) * kRecordSize) {
        bytes.resize(static_cast<std::size_t>(journalSize));
        journal->read(0, bytes);
      }
    }
    std::uint64_t originalSize = 0;
    std::vector<Original> originals;
    if (!decodeJournal(bytes, originalSize, originals)) {
      removeDurably(fs, journalPath);
      return RecoveryOutcome::Discarded;
    }
    // Pages beyond the present end may not be in the journal. The throw lands in the catch below,
    // which puts the journal's path in front, and the journal is kept.
    if (originalSize > databaseSize) {
      throwError(ErrorKind::Io, "it records a database of " + std::to_string(originalSize) +
                                    " bytes but the file has " + std::to_string(databaseSize) +
                                    "; if the database was replaced, delete the journal.");
    }
    restore(database, originals, originalSize);
    // Deleted last: a crash during the restore leaves the journal, and the next open repeats the
    // same writes with the same result.
    removeDurably(fs, journalPath);
  } catch (const JetError& error) {
    throwError(ErrorKind::Io, "Cannot restore the database from '" + journalPath.string() +
                                  "': " + error.what());
  }
  return RecoveryOutcome::RolledBack;
}

}  // namespace lorvanta::jet

// judgeJournal (journal.h): a journal is applied only when it is complete and
// intact and only to the file its commit left behind. It is read a record at
// a time, twice when it is applied: once to check it against the file, once
// to put the original pages back.
#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "jet/base/error.h"
#include "jet/page/journal.h"
#include "jet/page/journal_format.h"
#include "jet/page/journal_restore.h"

namespace lorvanta::jet {
namespace {

using journal::kSectorSize;
constexpr std::size_t kPageSize = format::kPageSize;

bool allZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string pageText(std::uint32_t page) { return "page " + std::to_string(page); }

struct Verdict {
  enum Kind {
    Discard,   // cut off before it was complete, and the database was never touched
    Unsealed,  // without its seal, and not shown to have left the database untouched
    Damaged,   // complete, but not as it was written
    Unproven,  // of a format without a seal that fails its checks: cut off or damaged, nobody can tell
    Older,     // of the first format, which cannot show what the commit wrote
    Changed,   // intact, but the file is not one its commit can have left
    Apply,
  } kind;
  std::string why;
  journal::Header header{};
};

std::vector<std::uint8_t> readAt(RandomAccessFile& file, std::uint64_t offset, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  file.read(offset, bytes);
  return bytes;
}

// Reads the records one by one and holds each against the database.
class RecordReader {
 public:
  RecordReader(RandomAccessFile& journal, const journal::Header& header) : journal_(journal), header_(header) {}

  // Empty when every record is intact and in order; else what is wrong. For
  // each intact record, `rewritten` or `appended` is called.
  template <typename Rewritten, typename Appended>
  std::string read(Rewritten&& rewritten, Appended&& appended) {
    std::uint64_t offset = header_.recordsOffset();
    std::optional<std::uint32_t> previous;
    for (std::uint32_t i = 0; i < header_.rewritten; ++i, offset += journal::kRewrittenSize) {
      const auto record = journal::decodeRewritten(header_, readAt(journal_, offset, journal::kRewrittenSize));
      if (!record || (previous && record->page <= *previous)) return failing("rewritten", i);
      previous = record->page;
      if (std::string problem = rewritten(*record); !problem.empty()) return problem;
    }
    previous.reset();
    for (std::uint32_t i = 0; i < header_.appended; ++i, offset += journal::kAppendedSize) {
      const auto record = journal::decodeAppended(header_, readAt(journal_, offset, journal::kAppendedSize));
      if (!record || (previous && record->page <= *previous)) return failing("appended", i);
      previous = record->page;
      appended(*record);
    }
    return {};
  }

 private:
  static std::string failing(const char* what, std::uint32_t i) {
    return "its record of the " + std::string(what) + " page number " + std::to_string(i + 1) +
           " fails its checks";
  }

  RandomAccessFile& journal_;
  const journal::Header& header_;
};

// Where the database is not as the journal's commit can have left it (not
// begun, torn anywhere, or complete): what differs.
class ChangeFinder {
 public:
  ChangeFinder(RandomAccessFile& database, const journal::Header& header)
      : database_(database), header_(header), size_(database.size()) {}

  std::string length() const {
    if (size_ < header_.originalLength) {
      return "the file is " + std::to_string(header_.originalLength - size_) +
             " bytes shorter than before the update";
    }
    if (size_ > header_.newLength) {
      return "the file is " + std::to_string(size_ - header_.newLength) +
             " bytes longer than the update would make it";
    }
    return {};
  }

  std::string rewritten(const journal::RewrittenPage& r) {
    if (r.page == 0) headerJournaled_ = true;
    PageData page;
    database_.read(std::uint64_t{r.page} * kPageSize, page);
    for (std::size_t s = 0; s < journal::kSectorsPerPage; ++s) {
      const auto now = std::span(page).subspan(s * kSectorSize, kSectorSize);
      const auto before = std::span(r.original).subspan(s * kSectorSize, kSectorSize);
      if (!std::ranges::equal(now, before) && journal::digest(header_, now) != r.next[s]) {
        return pageText(r.page) + " holds neither what it held before the update nor what the update wrote";
      }
    }
    return {};
  }

  void appended(const journal::AppendedPage& a) {
    // Only pages the file has can be compared; the rest need no memory.
    if (std::uint64_t{a.page} * kPageSize < size_) appended_.emplace(a.page, a.next);
  }

  std::string rest() {
    PageData page;
    if (!headerJournaled_) {
      database_.read(0, page);
      if (journal::digest(header_, page) != header_.headerDigest) return "its header, page 0, is not the one it had";
    }
    for (std::uint64_t at = header_.originalLength; at < size_; at += kPageSize) {
      const auto number = static_cast<std::uint32_t>(at / kPageSize);
      const auto present = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - at));
      database_.read(at, std::span(page).first(present));
      const auto digests = appended_.find(number);
      for (std::size_t s = 0; s * kSectorSize < present; ++s) {
        const auto now =
            std::span(page).subspan(s * kSectorSize, std::min(kSectorSize, present - s * kSectorSize));
        const bool written = digests != appended_.end() && now.size() == kSectorSize &&
                             journal::digest(header_, now) == digests->second[s];
        if (!written && !allZero(now)) {
          return pageText(number) + ", past the file's end before the update, holds data the update did not write";
        }
      }
    }
    return {};
  }

 private:
  RandomAccessFile& database_;
  const journal::Header& header_;
  std::uint64_t size_;
  bool headerJournaled_ = false;
  std::map<std::uint32_t, journal::SectorDigests> appended_;
};

std::optional<journal::Seal> sealAt(RandomAccessFile& file, std::uint64_t size, std::uint64_t offset) {
  if (size < journal::kSealSize || offset > size - journal::kSealSize) return std::nullopt;
  return journal::parseSeal(readAt(file, offset, journal::kSealSize));
}

// A journal without its seal may have been cut off before its sync, or may be
// the damaged journal of a commit that was half written. Only the first is
// deleted, and only where it shows it: an intact header, at least one whole
// record, every whole record intact and its page still as it was before, and
// the file no longer than before. Empty when so; else why not.
std::string untouchedText(RandomAccessFile& journalFile, RandomAccessFile& database, const journal::Header& h,
                          std::uint64_t size) {
  if (std::string why = journal::implausibility(h); !why.empty()) return why;
  if (database.size() != h.originalLength) return "the file's length is not the one it had before the update";
  std::uint64_t offset = h.recordsOffset();
  std::uint32_t whole = 0;
  std::optional<std::uint32_t> previous;
  PageData page;
  for (; whole < h.rewritten && size >= offset + journal::kRewrittenSize; ++whole, offset += journal::kRewrittenSize) {
    const auto record = journal::decodeRewritten(h, readAt(journalFile, offset, journal::kRewrittenSize));
    if (!record || (previous && record->page <= *previous)) {
      return "its record of the rewritten page number " + std::to_string(whole + 1) + " fails its checks";
    }
    previous = record->page;
    database.read(std::uint64_t{record->page} * kPageSize, page);
    if (page != record->original) return pageText(record->page) + " no longer holds what it held before the update";
  }
  if (whole == 0) return "it holds no whole record of a page";
  return {};
}

std::string lengthText(std::uint64_t size, std::uint64_t expected) {
  return size < expected ? "it is " + std::to_string(expected - size) + " bytes shorter than it was written"
                         : "it is " + std::to_string(size - expected) + " bytes longer than it was written";
}

// What the journal is, judged before any of it is held in memory.
Verdict judge(RandomAccessFile& journalFile, RandomAccessFile& database) {
  const std::uint64_t size = journalFile.size();
  const auto head = readAt(journalFile, 0, static_cast<std::size_t>(std::min<std::uint64_t>(size, journal::kHeaderSize)));
  if (journal::olderFormat(head)) return {Verdict::Older, {}};
  const std::optional<journal::Header> header = journal::parseHeader(head);
  const std::optional<journal::Seal> first = sealAt(journalFile, size, journal::kSealOffset);
  const std::optional<journal::Seal> last = size >= journal::kSealSize ? sealAt(journalFile, size, size - journal::kSealSize)
                                                                       : std::nullopt;
  if (!header) {
    if (journal::unsealedFormat(head)) return {Verdict::Unproven, "its header is damaged"};
    // The header was synced before any seal was written.
    if (first || last) return {Verdict::Damaged, "its header is damaged"};
    return {Verdict::Unsealed, size < journal::kHeaderSize ? "it is " + std::to_string(size) + " bytes long"
                                                           : "its header is damaged"};
  }
  const journal::Header& h = *header;
  const Verdict::Kind damaged = h.sealed ? Verdict::Damaged : Verdict::Unproven;
  if (h.sealed) {
    // A seal of another salt is an earlier journal's, exposed by a crash.
    auto ours = [&](const std::optional<journal::Seal>& s) { return s && s->salt == h.salt; };
    if (!ours(first) && !ours(last)) {
      std::string why = untouchedText(journalFile, database, h, size);
      if (why.empty()) return {Verdict::Discard, {}};
      return {Verdict::Unsealed, why};
    }
    for (const auto& seal : {first, last}) {
      if (ours(seal) && seal->headerCrc != h.crc) return {damaged, "its header was changed after it was sealed"};
      if (ours(seal) && seal->recordsEnd != h.recordsEnd()) {
        return {damaged, "its seal and its header disagree on its length"};
      }
    }
    if (std::string why = journal::implausibility(h); !why.empty()) return {damaged, why};
    // A crash while the seals were written can leave the last one in part:
    // the records were synced before, and the first seal says they are whole.
    if (size < h.recordsEnd() || size > h.length() || (size != h.length() && !ours(first))) {
      return {damaged, lengthText(size, h.length())};
    }
  } else {
    if (std::string why = journal::implausibility(h); !why.empty()) return {damaged, why};
    if (size != h.length()) return {damaged, lengthText(size, h.length())};
  }

  ChangeFinder change(database, h);
  if (std::string why = change.length(); !why.empty()) return {Verdict::Changed, why};
  std::string changed;
  const std::string broken = RecordReader(journalFile, h).read(
      [&](const journal::RewrittenPage& r) {
        if (changed.empty()) changed = change.rewritten(r);
        return std::string();
      },
      [&](const journal::AppendedPage& a) { change.appended(a); });
  if (!broken.empty()) return {damaged, broken};
  if (changed.empty()) changed = change.rest();
  if (!changed.empty()) return {Verdict::Changed, changed};
  return {Verdict::Apply, {}, h};
}

FileName setAsideName(const FileName& journal, std::uint64_t n) {
  return journal.withSuffix(kSetAsideSuffix + (n > 1 ? "-" + std::to_string(n) : std::string()));
}

// The number in a set-aside journal's name ("-not-applied" is 1), when
// `name` is one beside `journal`.
std::optional<std::uint64_t> setAsideNumber(const std::string& name, const std::string& journal) {
  const std::string stem = journal + kSetAsideSuffix;
  if (!name.starts_with(stem)) return std::nullopt;
  const std::string rest = name.substr(stem.size());
  if (rest.empty()) return 1;
  if (rest.size() < 2 || rest[0] != '-') return std::nullopt;
  if (!std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // A number too long to count is still of the form, and still counts.
  constexpr std::uint64_t kLongest = 1'000'000'000'000'000'000ull;
  return rest.size() > 19 ? kLongest : std::min<std::uint64_t>(kLongest, std::stoull(rest.substr(1)));
}

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[16] = "";
  if (::gmtime_r(&now, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

// Keeps the journal, under a name the next open does not apply, and refuses
// the open: the file is left exactly as it is.
Recovery setAside(FileSystem& fs, const FileName& journal, const std::string& why) {
  const std::string what = why + ", so the interrupted update was not undone and the file was left as it is. ";
  Recovery recovery{RecoveryOutcome::SetAside, {}, {}};
  try {
    // Past the highest number there is, so that no gap is filled.
    std::uint64_t n = 1;
    const std::string stem = journal.host.filename().string();
    for (const std::string& name : fs.names(journal.folder())) {
      if (const auto number = setAsideNumber(name, stem)) n = std::max(n, *number + 1);
    }
    const FileName saved = setAsideName(journal, n);
    fs.rename(journal, saved);
    fs.syncDirectory(journal.folder());
    recovery.setAside = saved.host;
    recovery.refusal = what + "Its journal was saved as '" + saved.shown + "'. Nothing was written.";
  } catch (const JetError& error) {
    throwError(ErrorKind::Io, what + "Its journal '" + journal.shown +
                                  "' could not be moved aside: " + error.what() + " Nothing was written.");
  }
  return recovery;
}

}  // namespace

void restorePages(RandomAccessFile& database, const std::vector<std::pair<std::uint32_t, PageData>>& originals,
                  std::uint64_t originalSize) {
  for (const auto& [page, image] : originals) database.write(std::uint64_t{page} * kPageSize, image);
  database.truncate(originalSize);
  database.sync();
}

void removeDurably(FileSystem& fs, const FileName& name) {
  fs.remove(name);
  fs.syncDirectory(name.folder());
}

std::vector<std::filesystem::path> setAsideJournals(FileSystem& fs, const FileName& databaseName) {
  const FileName journal = journalNameFor(databaseName);
  const std::string stem = journal.host.filename().string();
  std::vector<std::pair<std::uint64_t, std::string>> numbered;
  for (const std::string& name : fs.names(journal.folder())) {
    if (const auto number = setAsideNumber(name, stem)) numbered.emplace_back(*number, name);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::filesystem::path> found;
  for (const auto& [number, name] : numbered) found.push_back(journal.host.parent_path() / name);
  return found;
}

void requireJournalOwner(FileSystem& fs, const FileName& journal, const FileName& databaseName) {
  const std::uint32_t owner = fs.owner(journal);
  const std::uint32_t me = fs.runningUser();
  if (owner == 0 || owner == me || owner == fs.owner(databaseName)) return;
  throwError(ErrorKind::Io, "'" + journal.shown + "' belongs to " + userText(owner) +
                                ", who owns neither the database nor this program's run (" + userText(me) +
                                "); only a journal made by the database's owner, by root or by the user running "
                                "this program is used. It was left as it is; its owner or the database's owner "
                                "may look into it and remove it. Nothing was written.");
}

std::vector<std::filesystem::path> recordCheckedWhole(FileSystem& fs, const std::vector<FileName>& setAside) {
  std::vector<std::filesystem::path> renamed;
  for (const FileName& journal : setAside) {
    const std::string base = journal.host.filename().string();
    const std::size_t cut = base.rfind(kSetAsideSuffix);
    const FileName plain = journal.beside(base.substr(0, cut));
    FileName checked = plain.withSuffix(kCheckedWholeSuffix + todayText());
    for (int n = 2; fs.exists(checked); ++n) {
      checked = plain.withSuffix(kCheckedWholeSuffix + todayText() + "-" + std::to_string(n));
    }
    fs.rename(journal, checked);
    fs.syncDirectory(journal.folder());
    renamed.push_back(checked.host);
  }
  return renamed;
}

Recovery judgeJournal(FileSystem& fs, const FileName& databaseName, RandomAccessFile& database) {
  return judgeJournalAt(fs, journalNameFor(databaseName), databaseName, database);
}

Recovery judgeJournalAt(FileSystem& fs, const FileName& journalName, const FileName& databaseName,
                        RandomAccessFile& database) {
  const FileKind kind = fs.kind(journalName);
  if (kind == FileKind::Missing) return {RecoveryOutcome::NoJournal, {}, {}};
  if (kind == FileKind::Other) {
    throwError(ErrorKind::Io, "'" + journalName.shown +
                                  "' is not an ordinary file, so it is no journal of an update; move it "
                                  "out of the folder and try again. Nothing was written.");
  }
  requireJournalOwner(fs, journalName, databaseName);
  auto cannot = [&](const JetError& error) {
    throwError(ErrorKind::Io, "Cannot restore the database from '" + journalName.shown + "': " + error.what());
  };
  std::unique_ptr<RandomAccessFile> file;
  Verdict verdict{Verdict::Discard, {}};
  try {
    file = fs.openReadOnly(journalName);
    verdict = judge(*file, database);
    if (verdict.kind == Verdict::Discard) {
      file.reset();
      removeDurably(fs, journalName);
      return {RecoveryOutcome::Discarded, {}, {}};
    }
  } catch (const JetError& error) {
    cannot(error);
  }
  switch (verdict.kind) {
    case Verdict::Damaged:
      file.reset();
      return setAside(fs, journalName,
                      "The journal of an interrupted update of the database is complete but damaged (" +
                          verdict.why + ")");
    case Verdict::Unsealed:
      file.reset();
      return setAside(fs, journalName,
                      "The journal of an interrupted update of the database has no valid seal (" + verdict.why +
                          "), so it cannot show that the update never reached the file");
    case Verdict::Unproven:
      file.reset();
      return setAside(fs, journalName,
                      "An update of the database was interrupted, and its journal, from an earlier version of "
                      "this program, is incomplete or damaged (" +
                          verdict.why + ") and cannot show what the update changed");
    case Verdict::Older:
      file.reset();
      return setAside(fs, journalName,
                      "An update of the database was interrupted, and its journal, from an earlier version of "
                      "this program, cannot show whether the file was changed since");
    case Verdict::Changed:
      file.reset();
      return setAside(fs, journalName,
                      "The database was changed after an update of it was interrupted (" + verdict.why + ")");
    default:
      break;
  }
  try {
    const journal::Header& h = verdict.header;
    std::uint64_t offset = h.recordsOffset();
    for (std::uint32_t i = 0; i < h.rewritten; ++i, offset += journal::kRewrittenSize) {
      const auto record = journal::decodeRewritten(h, readAt(*file, offset, journal::kRewrittenSize));
      if (!record) throwError(ErrorKind::Io, "the journal changed while it was read.");
      database.write(std::uint64_t{record->page} * kPageSize, record->original);
    }
    database.truncate(h.originalLength);
    database.sync();
    file.reset();
    removeDurably(fs, journalName);
  } catch (const JetError& error) {
    cannot(error);
  }
  return {RecoveryOutcome::RolledBack, {}, {}};
}

RecoveryOutcome recoverJournal(FileSystem& fs, const FileName& databaseName, RandomAccessFile& database) {
  Recovery recovery = judgeJournal(fs, databaseName, database);
  if (recovery.outcome == RecoveryOutcome::SetAside) throwError(ErrorKind::Io, recovery.refusal);
  return recovery.outcome;
}

}  // namespace lorvanta::jet

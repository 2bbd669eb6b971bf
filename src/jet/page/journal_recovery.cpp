// recoverJournal (journal.h): a journal is applied only to the file its
// commit left behind.
#include <algorithm>
#include <map>
#include <string>

#include "jet/base/error.h"
#include "jet/page/journal.h"
#include "jet/page/journal_format.h"
#include "jet/page/journal_restore.h"

namespace lorvanta::jet {
namespace {

using journal::kSectorSize;
constexpr std::size_t kPageSize = format::kPageSize;

// The whole journal when its header says how long it is and it is that
// long, else no more than the header (enough to tell it is not complete).
std::vector<std::uint8_t> readJournal(FileSystem& fs, const std::filesystem::path& path) {
  // The header is read first, and the rest only once the header is found to describe a file of
  // exactly this size. A journal shorter than a header, even an empty one, gives a buffer of just
  // the bytes it has.
  std::unique_ptr<PageFile> file = fs.openReadOnly(path);
  const std::uint64_t size = file->size();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, journal::kHeaderSize)));
  file->read(0, bytes);
  const std::optional<std::uint64_t> length = journal::journalLength(bytes);
  // The two lengths must be equal, so the second buffer is never larger than the file really is,
  // whatever length a damaged header claims. On a mismatch the header alone is returned, and the
  // caller still has the magic to look at.
  if (length && *length == size) {
    bytes.resize(static_cast<std::size_t>(size));
    file->read(0, bytes);
  }
  return bytes;
}

bool allZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string pageText(std::uint32_t page) { return "page " + std::to_string(page); }

// Empty when the database is as the journal's commit can have left it
// (not begun, torn anywhere, or complete); else what differs.
std::string changeSince(PageFile& database, const journal::Contents& c) {
  // A commit can only grow the file, so a torn one leaves a length between the two recorded. With
  // 8192 before and 16384 after, 12288 passes, while 4096 or 20480 is refused.
  const std::uint64_t size = database.size();
  if (size < c.originalLength) {
    return "the file is " + std::to_string(c.originalLength - size) + " bytes shorter than before the update";
  }
  if (size > c.newLength) {
    return "the file is " + std::to_string(size - c.newLength) + " bytes longer than the update would make it";
  }
  PageData page;
  // The rewritten pages ascend, so page 0 can only be the first of them. When it is there, the
  // sector loop below checks it against both its images; when it is not, the commit left it alone
  // and it must still have its old digest.
  const bool headerJournaled = !c.rewritten.empty() && c.rewritten.front().page == 0;
  if (!headerJournaled) {
    database.read(0, page);
    if (journal::digest(c, page) != c.headerDigest) return "its header, page 0, is not the one it had";
  }
  for (const journal::RewrittenPage& r : c.rewritten) {
    database.read(std::uint64_t{r.page} * kPageSize, page);
    for (std::size_t s = 0; s < journal::kSectorsPerPage; ++s) {
      const auto now = std::span(page).subspan(s * kSectorSize, kSectorSize);
      const auto before = std::span(r.original).subspan(s * kSectorSize, kSectorSize);
      // Each sector is judged by itself, so a page with three new sectors and five old ones
      // passes. The old bytes are compared directly, and a digest is taken only of a sector that
      // differs from them.
      if (!std::ranges::equal(now, before) && journal::digest(c, now) != r.next[s]) {
        return pageText(r.page) + " holds neither what it held before the update nor what the update wrote";
      }
    }
  }
  std::map<std::uint32_t, journal::SectorDigests> appended;
  for (const journal::AppendedPage& a : c.appended) appended.emplace(a.page, a.next);
  // Walks what lies past the old end, whose last page may be cut short. With an old length of 8192
  // and a size of 13000, page 2 is read whole and page 3 gives 712 bytes: one full sector and one
  // of 200 bytes.
  for (std::uint64_t at = c.originalLength; at < size; at += kPageSize) {
    const auto number = static_cast<std::uint32_t>(at / kPageSize);
    const auto present = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size - at));
    database.read(at, std::span(page).first(present));
    const auto digests = appended.find(number);
    for (std::size_t s = 0; s * kSectorSize < present; ++s) {
      const auto now = std::span(page).subspan(s * kSectorSize, std::min(kSectorSize, present - s * kSectorSize));
      // The digests cover full sectors, so a partial one at the end can pass only as zeros. Zeros
      // are accepted anywhere here, because a file can have been lengthened before the data of its
      // new pages arrived.
      const bool written = digests != appended.end() && now.size() == kSectorSize &&
                           journal::digest(c, now) == digests->second[s];
      if (!written && !allZero(now)) {
        return pageText(number) + ", past the file's end before the update, holds data the update did not write";
      }
    }
  }
  return {};
}

std::filesystem::path unusedName(FileSystem& fs, const std::filesystem::path& journalPath) {
  // Tries the plain suffix first, then the suffix with -2, -3 and so on, so a journal set aside
  // earlier is not overwritten.
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = journalPath;
    candidate += kSetAsideSuffix;
    if (n > 1) candidate += "-" + std::to_string(n);
    if (!fs.exists(candidate)) return candidate;
  }
}

// Keeps the journal, under a name the next open does not look for, and
// refuses the open: the file is left exactly as it is.
[[noreturn]] void setAside(FileSystem& fs, const std::filesystem::path& journalPath, const std::string& why) {
  const std::string what = why + ", so the interrupted update was not undone and the file was left as it is. ";
  std::filesystem::path saved;
  try {
    saved = unusedName(fs, journalPath);
    fs.rename(journalPath, saved);
    fs.syncDirectory(journalPath.parent_path());
  } catch (const JetError& error) {
    throwError(ErrorKind::Io, what + "Its journal '" + journalPath.string() +
                                  "' could not be moved aside: " + error.what() + " Nothing was written.");
  }
  // This throw stands outside the try block, otherwise the handler above would catch it and report
  // a failed move.
  throwError(ErrorKind::Io, what + "Its journal was saved as '" + saved.string() + "'. Nothing was written.");
}

}  // namespace

// The file is synced last, so the images and the restored length are both durable on return, and a
// caller may drop its journal only then. Repeating the whole step gives the same file, so a crash
// halfway is cured by running it again from the same journal.
void restorePages(PageFile& database, const std::vector<std::pair<std::uint32_t, PageData>>& originals,
                  std::uint64_t originalSize) {
  for (const auto& [page, image] : originals) database.write(std::uint64_t{page} * kPageSize, image);
  database.truncate(originalSize);
  database.sync();
}

void removeDurably(FileSystem& fs, const std::filesystem::path& path) {
  // Without the directory sync a crash could bring the removed name back, and the next open would
  // find a journal whose commit is already settled.
  fs.remove(path);
  fs.syncDirectory(path.parent_path());
}

RecoveryOutcome recoverJournal(FileSystem& fs, const std::filesystem::path& databasePath, PageFile& database) {
  const std::filesystem::path journalPath = journalPathFor(databasePath);
  const FileKind kind = fs.kind(journalPath);
  if (kind == FileKind::Missing) return RecoveryOutcome::NoJournal;
  if (kind == FileKind::Other) {
    throwError(ErrorKind::Io, "'" + journalPath.string() +
                                  "' is not an ordinary file, so it is no journal of an update; move it "
                                  "out of the folder and try again. Nothing was written.");
  }
  // Adds the journal's path to an error from reading, checking or restoring, and keeps the
  // original reason at the end.
  auto cannot = [&](const JetError& error) {
    throwError(ErrorKind::Io, "Cannot restore the database from '" + journalPath.string() + "': " + error.what());
  };
  std::optional<journal::Contents> contents;
  std::string change;
  try {
    const std::vector<std::uint8_t> bytes = readJournal(fs, journalPath);
    contents = journal::decode(bytes);
    if (contents) {
      change = changeSince(database, *contents);
    } else if (!journal::olderFormat(bytes)) {
      // The journal must be durable before the first database write, so one that is incomplete
      // belongs to a commit that had not begun to write. The database already holds its old pages,
      // and removing the journal is enough.
      removeDurably(fs, journalPath);
      return RecoveryOutcome::Discarded;
    }
  } catch (const JetError& error) {
    cannot(error);
  }
  // Contents are missing here only for an older format, since the other undecodable journals have
  // returned above. Both refusals come after the try block, so that their errors are not wrapped a
  // second time by cannot.
  if (!contents) {
    setAside(fs, journalPath,
             "An update of the database was interrupted, and its journal, from an earlier version of this "
             "program, cannot show whether the file was changed since");
  }
  if (!change.empty()) {
    setAside(fs, journalPath, "The database was changed after an update of it was interrupted (" + change + ")");
  }
  try {
    std::vector<std::pair<std::uint32_t, PageData>> originals;
    for (const journal::RewrittenPage& r : contents->rewritten) originals.emplace_back(r.page, r.original);
    // The order matters: the journal goes only after the restored pages are synced. If a crash
    // falls between the two, the next open finds the old sectors, accepts them and rolls back
    // again.
    restorePages(database, originals, contents->originalLength);
    removeDurably(fs, journalPath);
  } catch (const JetError& error) {
    cannot(error);
  }
  return RecoveryOutcome::RolledBack;
}

}  // namespace lorvanta::jet

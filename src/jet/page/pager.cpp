/*
 * Serves decoded pages from the staged copies, then the cache, then the file, and turns a
 * transaction's staged copies into file writes. begin() lets stage() and append() fill staged_;
 * commit() builds a PendingCommit from it, saves that to the journal if there is one, writes and
 * syncs, and then moves the staged pages into the cache. While pages are being appended pageCount_
 * runs ahead of filePages_, and that gap tells new pages from rewritten ones. state_ gates these
 * steps, and nothing here leads back from a failed commit.
 */
#include "jet/page/pager.h"

#include <algorithm>
#include <string>

#include "jet/base/error.h"

namespace lorvanta::jet {

namespace {
constexpr std::size_t kCacheLimit = 2048;  // 8 MiB of pages
}

Pager::Pager(std::unique_ptr<RandomAccessFile> file, JournalMaker journals)
    : Pager(std::move(file), std::move(journals), Unchecked{}) {
  requireWholePages();
}

Pager::Pager(std::unique_ptr<RandomAccessFile> file, JournalMaker journals, Unchecked)
    : journals_(std::move(journals)), file_(std::move(file)), fileSize_(file_->size()) {
  if (!file_->writable()) state_ = State::Reading;
  // Rounds down, so 10000 bytes count as 2 pages. The cap is applied in 64 bits, before the count
  // is narrowed to 32.
  const std::uint64_t pages = std::min<std::uint64_t>(fileSize_ / format::kPageSize, format::kMaxPages);
  filePages_ = pageCount_ = static_cast<std::uint32_t>(pages);
}

void Pager::requireWholePages() const {
  const std::uint64_t size = fileSize_;
  if (size == 0) throwError(ErrorKind::NotJet4, "The file is empty; it is not a Jet database.");
  if (size < format::kPageSize) {
    throwError(ErrorKind::NotJet4, "The file is too short (" + std::to_string(size) +
                                       " bytes) to be a Jet 4 database.");
  }
  if (size % format::kPageSize != 0) {
    // A size of 10000 is reported as page 2, offset 1808: where the incomplete page begins and how
    // much of it is there.
    throwCorrupt("the file is truncated: its size " + std::to_string(size) +
                     " is not a whole number of 4096-byte pages",
                 static_cast<std::uint32_t>(size / format::kPageSize), size % format::kPageSize);
  }
  if (size / format::kPageSize > format::kMaxPages) {
    throwError(ErrorKind::NotJet4, "The file is larger than a Jet 4 database can be.");
  }
}

PageRef Pager::page(std::uint32_t page) {
  requireUsable();
  ++counters_.pageFetches;
  if (page >= pageCount_) {
    throwCorrupt("a reference to page " + std::to_string(page) + " lies beyond the end of the file (" +
                     std::to_string(pageCount_) + " pages)",
                 page, 0);
  }
  // Staged copies must be looked up first: the cache may still hold the same page as it was before
  // the transaction.
  if (auto it = staged_.find(page); it != staged_.end()) return it->second;
  if (auto it = cache_.find(page); it != cache_.end()) return it->second;
  return readFromFile(page);
}

void Pager::useDatabaseKey(std::uint32_t databaseKey) {
  // Staged copies were decoded with the old key, and commit() would encode them with the new one.
  if (state_ == State::Writing) throwError(ErrorKind::Unsupported, "The page encoding was set during a transaction.");
  // Only page 0, which is never encoded, may have been read before.
  std::erase_if(cache_, [](const auto& entry) { return entry.first != 0; });
  encoding_ = PageEncoding(databaseKey);
}

std::shared_ptr<PageData> Pager::readDecoded(std::uint32_t page) {
  auto data = std::make_shared<PageData>();
  file_->read(static_cast<std::uint64_t>(page) * format::kPageSize, *data);
  ++counters_.pagesRead;
  encoding_.apply(page, *data);
  return data;
}

// Re-encoding a decoded page gives back exactly the bytes it was read from.
PageRef Pager::asOnDisk(std::uint32_t page, const PageRef& decoded) const {
  if (!encoding_.encoded() || page == 0) return decoded;
  // Encodes a copy, because the decoded page is shared with the cache or staged_ and must stay
  // readable there.
  auto encoded = std::make_shared<PageData>(*decoded);
  encoding_.apply(page, *encoded);
  return encoded;
}

PageRef Pager::readFromFile(std::uint32_t page) {
  auto data = readDecoded(page);
  // Empties the whole cache instead of choosing a page to evict. Pages already handed out live on
  // through their shared pointers.
  if (cache_.size() >= kCacheLimit) cache_.clear();
  cache_.emplace(page, data);
  return data;
}

// Jet's words for a file nobody may write and for one opened for reading alike.
std::string Pager::writeRefusal() const {
  if (state_ != State::Reading) return {};
  if (journal_.setAsideNow()) return journal_.reason;
  return "Cannot update. Database or object is read-only.";
}

void Pager::begin() {
  // A second begin() joins the running transaction; there is no nesting, so one commit() or
  // rollback() ends it for all callers.
  if (state_ == State::Writing) return;
  requireUsable();
  if (state_ == State::Reading) throwError(ErrorKind::Unsupported, writeRefusal());
  state_ = State::Writing;
}

PageData& Pager::stage(std::uint32_t page) {
  if (state_ != State::Writing) throwError(ErrorKind::Unsupported, "A page was changed outside a transaction.");
  if (auto it = staged_.find(page); it != staged_.end()) return *it->second;
  PageRef current = this->page(page);
  // The cached page stays untouched, since original() relies on it for the file's bytes. Later
  // calls return this same copy, so edits add up. Don't keep the reference past commit(), which
  // makes this very buffer the cached page.
  auto copy = std::make_shared<PageData>(*current);
  staged_.emplace(page, copy);
  return *copy;
}

std::uint32_t Pager::append() {
  if (state_ != State::Writing) throwError(ErrorKind::Unsupported, "A page was added outside a transaction.");
  if (pageCount_ >= format::kMaxPages) {
    throwError(ErrorKind::Unsupported, "The database has reached the largest size Jet allows.");
  }
  // The new page takes the old count as its number: with 10 pages, the first append gives 10 and
  // the next 11.
  std::uint32_t page = pageCount_++;
  staged_.emplace(page, std::make_shared<PageData>());
  return page;
}

std::vector<std::uint32_t> Pager::stagedPages() const {
  std::vector<std::uint32_t> pages;
  for (const auto& [page, data] : staged_) pages.push_back(page);
  return pages;
}

PageRef Pager::original(std::uint32_t page) {
  requireUsable();
  if (page >= filePages_) {
    throwCorrupt("page " + std::to_string(page) + " is not in the file yet", page, 0);
  }
  // The cache holds the file's image: it was read under the lock, which
  // the writer takes before its first read, or written by our last commit.
  if (auto cached = cache_.find(page); cached != cache_.end()) return cached->second;
  // Left out of the cache, so gathering originals for a commit cannot push it to its limit and
  // empty it.
  return readDecoded(page);
}

std::vector<std::uint32_t> Pager::pagesAtHand() const {
  std::vector<std::uint32_t> pages;
  pages.reserve(cache_.size() + staged_.size());
  for (const auto& [page, data] : cache_) {
    if (page < filePages_) pages.push_back(page);
  }
  for (const auto& [page, data] : staged_) {
    if (page < filePages_) pages.push_back(page);
  }
  // A staged page is often cached as well, and unique() drops only neighbouring duplicates, so the
  // sort must come first.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

PendingCommit Pager::pendingCommit() {
  PendingCommit pending;
  pending.originalFileSize = static_cast<std::uint64_t>(filePages_) * format::kPageSize;
  pending.newFileSize = static_cast<std::uint64_t>(pageCount_) * format::kPageSize;
  for (const auto& [page, data] : staged_) {
    pending.images.emplace_back(page, asOnDisk(page, data));
    // With 10 pages in the file and pages 3 and 10 staged, both get an image but only page 3 has
    // an original to save.
    if (page < filePages_) pending.originals.emplace_back(page, *asOnDisk(page, original(page)));
  }
  // staged_ is ordered by page number, so a staged page 0 that was already in the file is the
  // first original. Otherwise page(0) serves, and needs no re-encoding.
  if (!pending.originals.empty() && pending.originals.front().first == 0) {
    pending.header = std::make_shared<PageData>(pending.originals.front().second);
  } else {
    pending.header = page(0);
  }
  return pending;
}

void Pager::commit() {
  if (state_ != State::Writing) return;
  // Whatever throws from here to the journal's save leaves the state at Writing and the staged
  // pages intact, so the caller can still roll back.
  PendingCommit pending = pendingCommit();
  const std::shared_ptr<Journal> journal = journals_ ? journals_() : nullptr;
  if (journal) journal->save(pending);
  pending.originals = {};  // the journal keeps its own
  try {
    for (const auto& [page, image] : pending.images) {
      file_->write(static_cast<std::uint64_t>(page) * format::kPageSize, *image);
      ++counters_.pagesWritten;
    }
    file_->sync();
    ++counters_.syncs;
    // Must follow the sync: with the journal gone before the pages are durable, a crash could
    // leave a mix that nothing can undo.
    if (journal) journal->clear();
  } catch (...) {
    state_ = journal && journal->uncertain() ? State::Unconfirmed : State::Failed;
    cache_.clear();
    // A JetError from the undo is swallowed so that the rethrow below reports the failure that
    // stopped the commit.
    try {
      if (journal) journal->undo(*file_);
    } catch (const JetError&) {
      // The journal stays; the next open rolls back.
    }
    throw;
  }
  // Replaces the cached images with what was just written, or original() would return outdated
  // bytes. This may take the cache past its limit until the next read from the file empties it.
  for (const auto& [page, data] : staged_) cache_[page] = data;
  staged_.clear();
  filePages_ = pageCount_;
  state_ = State::Open;
}

void Pager::requireUsable() const {
  if (state_ == State::Failed || state_ == State::Unconfirmed) {
    throwError(ErrorKind::Io,
               "A write to the database failed; open the database again before using it.");
  }
}

void Pager::rollback() {
  staged_.clear();
  // Gives the numbers of appended pages back for reuse. After a failed commit the state is left
  // alone, so rolling back does not make the pager usable again.
  pageCount_ = filePages_;
  if (state_ == State::Writing) state_ = State::Open;
}

}  // namespace lorvanta::jet

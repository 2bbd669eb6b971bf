// What a pager's commit hands its journal: the pages as the file holds them
// before and after. The rollback journal (journal.h) is the one that keeps
// them on disk; a new file, which nobody sees until it is whole, needs none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "jet/base/format.h"
#include "jet/page/random_access_file.h"

namespace lorvanta::jet {

using PageData = std::array<std::uint8_t, format::kPageSize>;
using PageRef = std::shared_ptr<const PageData>;

// What one commit will do to the file, as its journal needs it: every page as
// the file holds it or will hold it (encoded, in an encoded file).
struct PendingCommit {
  std::uint64_t originalFileSize = 0;
  std::uint64_t newFileSize = 0;
  // The current bytes of every existing page about to change, ascending.
  std::vector<std::pair<std::uint32_t, PageData>> originals;
  // Every page about to be written (changed and appended), ascending, with
  // the bytes it will hold.
  std::vector<std::pair<std::uint32_t, PageRef>> images;
  PageRef header;  // page 0 as the file holds it now
};

// Saves what a commit overwrites, so that a crash mid-commit can be undone.
class Journal {
 public:
  virtual ~Journal() = default;
  // Called once per commit, before any database write. Must be durable on return.
  virtual void save(const PendingCommit& commit) = 0;
  // Called after the database file is synced: the commit is complete.
  virtual void clear() = 0;
  // Called when writing the file, or clear(), failed: puts what save() kept
  // back into the pager's file. Throws JetError(Io) when it cannot.
  virtual void undo(RandomAccessFile& database) = 0;
  // clear() threw after the journal was gone: the new pages are written and
  // stay unless a crash comes before the deletion reaches the disk.
  virtual bool uncertain() const { return false; }
};

}  // namespace lorvanta::jet

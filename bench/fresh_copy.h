// A contestant's own copy of a benchmark database, on disk and synced before
// every timed run, as a user's file is. A copy is made once; between runs it
// is put back to the source's bytes by rewriting only what differs, so that a
// 1.9 GB file is not copied again for every run.
#pragma once

#include <filesystem>

namespace lorvanta::bench {

// Copies `source` to `target` (its folder made), drops a journal and lock
// file left beside it, and syncs the file and its folder.
void makeFreshCopy(const std::filesystem::path& source, const std::filesystem::path& target);

// Makes `target` hold `source`'s bytes again after a run changed it: the
// differing blocks rewritten, the length cut back, journal and lock file
// removed, all synced.
void restoreFreshCopy(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace lorvanta::bench

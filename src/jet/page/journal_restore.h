// The two steps that undo a commit, shared by the commit's own undo and by
// recovery on the next open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "jet/page/file_system.h"
#include "jet/page/commit_journal.h"

namespace lorvanta::jet {

// Puts the original pages back and cuts off appended ones, durably.
void restorePages(RandomAccessFile& database, const std::vector<std::pair<std::uint32_t, PageData>>& originals,
                  std::uint64_t originalSize);

void removeDurably(FileSystem& fileSystem, const FileName& name);

}  // namespace lorvanta::jet

// The Linux shell's item-ID list: a heap object naming one item of the folder
// tree. Handed out as a ShellHandle; the one SHBrowseForFolderA returns is the
// caller's to free with CoTaskMemFree.
#pragma once

#include <optional>
#include <string>

#include "folder_picker/shell_operations.h"

namespace lorvanta {

struct ItemIdList {
  std::optional<std::string> path;  // UTF-8; none for an item outside the file system
  std::string displayName;          // UTF-8
};

inline ShellHandle handleOf(const ItemIdList* item) { return reinterpret_cast<ShellHandle>(item); }
inline const ItemIdList* itemOf(ShellHandle handle) {
  return reinterpret_cast<const ItemIdList*>(handle);
}

}  // namespace lorvanta

#include "folder_picker/mdl_get_dir.h"

namespace lorvanta {

// Placeholder until the shell dialog lands.
std::u16string PickFolder(const OwnerWindow&, const std::u16string&, const std::u16string&) {
  return {};
}

std::int32_t PickFolderCallback(std::uintptr_t, std::uint32_t, std::intptr_t, std::intptr_t) {
  return 0;
}

}  // namespace lorvanta

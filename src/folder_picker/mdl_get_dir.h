// mdlGetDir: the shell's modal folder dialog with a start selection and a live
// status line. Reaches the shell only through shell_operations.h.
#pragma once

#include <cstdint>
#include <string>

#include "folder_picker/owner_window.h"

namespace lorvanta {

// Full path of the accepted folder, or the empty text when the user cancelled.
std::u16string PickFolder(const OwnerWindow& owner, const std::u16string& prompt,
                          const std::u16string& startFolder);

// The dialog's callback; always returns 0.
std::int32_t PickFolderCallback(std::uintptr_t hwnd, std::uint32_t uMsg, std::intptr_t lParam,
                                std::intptr_t lpData);

}  // namespace lorvanta

// The shell operations mdlGetDir uses, in their 8-bit forms. One implementation
// per platform: shell_operations_win32.cpp passes straight through to
// shell32/user32/kernel32/ole32; shell_operations_linux.cpp is our own dialog.
// Tests install a scripted fake.
#pragma once

#include <cstdint>
#include <string>

#include "folder_picker/owner_window.h"

namespace lorvanta {

using ShellHandle = std::uintptr_t;  // a window handle or an item-ID list

using BrowseCallbackProc = std::int32_t (*)(ShellHandle hwnd, std::uint32_t uMsg,
                                            std::intptr_t lParam, std::intptr_t lpData);

// The browse-info record, field for field as the shell's 8-bit form.
struct BrowseInfoA {
  ShellHandle hwndOwner;
  ShellHandle pidlRoot;
  char* pszDisplayName;
  const char* lpszTitle;
  std::uint32_t ulFlags;
  BrowseCallbackProc lpfn;
  std::intptr_t lParam;
  std::int32_t iImage;
};

inline constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 1;
inline constexpr std::uint32_t BIF_DONTGOBELOWDOMAIN = 2;
inline constexpr std::uint32_t BIF_STATUSTEXT = 4;
inline constexpr std::uint32_t BFFM_INITIALIZED = 1;
inline constexpr std::uint32_t BFFM_SELCHANGED = 2;
inline constexpr std::uint32_t BFFM_SETSTATUSTEXTA = 0x400 + 100;
inline constexpr std::uint32_t BFFM_SETSELECTIONA = 0x400 + 102;
inline constexpr int kMaxPath = 260;

class ShellOperations {
 public:
  virtual ~ShellOperations() = default;
  virtual ShellHandle SHBrowseForFolderA(BrowseInfoA* bi) = 0;
  virtual std::int32_t SHGetPathFromIDListA(ShellHandle pidl, char* pszPath) = 0;
  virtual std::intptr_t SendMessageA(ShellHandle hwnd, std::uint32_t msg, std::uintptr_t wParam,
                                     std::intptr_t lParam) = 0;
  virtual char* lstrcatA(char* first, const char* second) = 0;
  virtual void CoTaskMemFree(ShellHandle pidl) = 0;
  virtual ShellHandle windowHandle(const OwnerWindow& window) = 0;
  // Texts to and from the 8-bit form (the ANSI code page on Windows, UTF-8 on Linux).
  virtual std::string toAnsi(const std::u16string& text) = 0;
  virtual std::u16string fromAnsi(const std::string& text) = 0;
};

// The platform's own shell, made on first use; defined by the platform's file.
ShellOperations& platformShellOperations();
// The platform's shell, or the one a test installed.
ShellOperations& shellOperations();
// Installs a replacement (nullptr restores the platform's); for tests.
void setShellOperations(ShellOperations* replacement);

}  // namespace lorvanta

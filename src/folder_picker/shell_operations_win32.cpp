// The shell operations on Windows: straight calls into shell32, user32,
// kernel32 and ole32, texts in the ANSI code page.
//
// shell_operations.h comes first: the shell's headers define its constant
// names as macros.
#include "folder_picker/shell_operations.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstddef>
#include <stdexcept>

namespace lorvanta {

namespace {

// The record is handed to the shell as its own; it must match it field for field.
static_assert(sizeof(BrowseInfoA) == sizeof(BROWSEINFOA));
static_assert(offsetof(BrowseInfoA, hwndOwner) == offsetof(BROWSEINFOA, hwndOwner));
static_assert(offsetof(BrowseInfoA, pidlRoot) == offsetof(BROWSEINFOA, pidlRoot));
static_assert(offsetof(BrowseInfoA, pszDisplayName) == offsetof(BROWSEINFOA, pszDisplayName));
static_assert(offsetof(BrowseInfoA, lpszTitle) == offsetof(BROWSEINFOA, lpszTitle));
static_assert(offsetof(BrowseInfoA, ulFlags) == offsetof(BROWSEINFOA, ulFlags));
static_assert(offsetof(BrowseInfoA, lpfn) == offsetof(BROWSEINFOA, lpfn));
static_assert(offsetof(BrowseInfoA, lParam) == offsetof(BROWSEINFOA, lParam));
static_assert(offsetof(BrowseInfoA, iImage) == offsetof(BROWSEINFOA, iImage));
static_assert(sizeof(ShellHandle) == sizeof(HWND) && sizeof(ShellHandle) == sizeof(LPITEMIDLIST));

// The portable callback has the C calling convention, the shell calls its
// callback with stdcall: the record the shell sees points at this trampoline,
// with the caller's callback and user value behind its lParam.
struct CallbackForward {
  BrowseCallbackProc lpfn;
  std::intptr_t lParam;
};

int CALLBACK forwardCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData) {
  const auto* forward = reinterpret_cast<const CallbackForward*>(lpData);
  return forward->lpfn(reinterpret_cast<ShellHandle>(hwnd), uMsg, lParam, forward->lParam);
}

class Win32ShellOperations final : public ShellOperations {
 public:
  ShellHandle SHBrowseForFolderA(BrowseInfoA* bi) override {
    BROWSEINFOA shell{};
    shell.hwndOwner = reinterpret_cast<HWND>(bi->hwndOwner);
    shell.pidlRoot = reinterpret_cast<PCIDLIST_ABSOLUTE>(bi->pidlRoot);
    shell.pszDisplayName = bi->pszDisplayName;
    shell.lpszTitle = bi->lpszTitle;
    shell.ulFlags = bi->ulFlags;
    CallbackForward forward{bi->lpfn, bi->lParam};
    if (bi->lpfn) {
      shell.lpfn = forwardCallback;
      shell.lParam = reinterpret_cast<LPARAM>(&forward);
    } else {
      shell.lParam = bi->lParam;
    }
    shell.iImage = bi->iImage;
    const PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderA(&shell);
    bi->iImage = shell.iImage;
    return reinterpret_cast<ShellHandle>(chosen);
  }

  std::int32_t SHGetPathFromIDListA(ShellHandle pidl, char* pszPath) override {
    return ::SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(pidl), pszPath);
  }

  std::intptr_t SendMessageA(ShellHandle hwnd, std::uint32_t msg, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    return ::SendMessageA(reinterpret_cast<HWND>(hwnd), msg, wParam, lParam);
  }

  char* lstrcatA(char* first, const char* second) override { return ::lstrcatA(first, second); }

  void CoTaskMemFree(ShellHandle pidl) override { ::CoTaskMemFree(reinterpret_cast<void*>(pidl)); }

  ShellHandle windowHandle(const OwnerWindow& window) override { return window.nativeHandle(); }

  std::string toAnsi(const std::u16string& text) override {
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw std::runtime_error("A text could not be converted to the ANSI code page.");
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), size, nullptr, nullptr);
    return out;
  }

  std::u16string fromAnsi(const std::string& text) override {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (size <= 0) throw std::runtime_error("A text could not be converted from the ANSI code page.");
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(out.data()),
                        size);
    return out;
  }
};

}  // namespace

ShellOperations& platformShellOperations() {
  static Win32ShellOperations shell;
  return shell;
}

}  // namespace lorvanta

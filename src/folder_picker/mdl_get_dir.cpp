#include "folder_picker/mdl_get_dir.h"

#include <string>

#include "folder_picker/mdl_get_dir_state.h"
#include "folder_picker/shell_operations.h"

namespace lorvanta {

namespace {

// The start folder of the latest PickFolder call plus one NUL; the callback
// reads it when the dialog is ready (lParam stays 0).
std::u16string sStartFolder;

// A fresh path buffer of 260 spaces in its 8-bit form, filled by the lookup.
std::string makePathBuffer(ShellOperations& shell) {
  std::string buffer = shell.toAnsi(std::u16string(kMaxPath, u' '));
  // The shell may write all 260 bytes; never hand it less.
  if (buffer.size() < static_cast<std::size_t>(kMaxPath)) buffer.resize(kMaxPath, ' ');
  return buffer;
}

// The text before the first NUL. A buffer without any NUL holds nothing the
// lookup wrote, so it gives the empty text, as a cancel does.
std::u16string textBeforeNul(const std::u16string& text) {
  const auto nul = text.find(u'\0');
  if (nul == std::u16string::npos) return {};
  return text.substr(0, nul);
}

std::u16string pathOfChosenItem(ShellOperations& shell, ShellHandle pidl) {
  std::string buffer = makePathBuffer(shell);
  shell.SHGetPathFromIDListA(pidl, buffer.data());  // success is not examined
  return textBeforeNul(shell.fromAnsi(buffer));
}

void sendStartSelection(ShellOperations& shell, ShellHandle hwnd) {
  std::string start;
  try {
    start = shell.toAnsi(sStartFolder);
  } catch (...) {
    return;  // no text to send
  }
  try {
    shell.SendMessageA(hwnd, BFFM_SETSELECTIONA, 1, reinterpret_cast<std::intptr_t>(start.data()));
  } catch (...) {
  }
}

void sendStatusText(ShellOperations& shell, ShellHandle hwnd, ShellHandle pidl) {
  std::string buffer;
  try {
    buffer = makePathBuffer(shell);
  } catch (...) {
    return;  // without a buffer there is nothing to look up into
  }
  std::int32_t found = 0;
  try {
    found = shell.SHGetPathFromIDListA(pidl, buffer.data());
  } catch (...) {
    found = 0;
  }
  try {
    shell.fromAnsi(buffer);  // the converted text is not needed; the 8-bit buffer is sent
  } catch (...) {
  }
  if (found != 1) return;  // the status line keeps its previous text
  try {
    shell.SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<std::intptr_t>(buffer.data()));
  } catch (...) {
  }
}

}  // namespace

std::u16string PickFolder(const OwnerWindow& owner, const std::u16string& prompt,
                          const std::u16string& startFolder) {
  ShellOperations& shell = shellOperations();
  sStartFolder = startFolder + u'\0';

  BrowseInfoA bi{};
  bi.hwndOwner = shell.windowHandle(owner);
  // The dialog reads the title through this address until it returns.
  std::string ansiPrompt = shell.toAnsi(prompt);
  bi.lpszTitle = shell.lstrcatA(ansiPrompt.data(), "");
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_STATUSTEXT;
  bi.lpfn = &PickFolderCallback;
  bi.lParam = 0;

  const ShellHandle pidl = shell.SHBrowseForFolderA(&bi);
  if (pidl == 0) return {};

  std::u16string result;
  try {
    result = pathOfChosenItem(shell, pidl);
  } catch (...) {
    shell.CoTaskMemFree(pidl);
    throw;
  }
  shell.CoTaskMemFree(pidl);
  return result;
}

std::int32_t PickFolderCallback(std::uintptr_t hwnd, std::uint32_t uMsg, std::intptr_t lParam,
                                std::intptr_t /*lpData: never read*/) {
  try {
    ShellOperations& shell = shellOperations();
    if (uMsg == BFFM_INITIALIZED)
      sendStartSelection(shell, hwnd);
    else if (uMsg == BFFM_SELCHANGED)
      sendStatusText(shell, hwnd, static_cast<ShellHandle>(lParam));
  } catch (...) {
  }
  return 0;
}

const std::u16string& storedStartFolder() { return sStartFolder; }

}  // namespace lorvanta

// A scripted stand-in for the shell operations: answers as a test sets it up
// and records every call mdlGetDir makes.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "folder_picker/shell_operations.h"

namespace lorvanta::testing {

struct SentMessage {
  ShellHandle hwnd;
  std::uint32_t msg;
  std::uintptr_t wParam;
  std::string text;  // the 8-bit text at lParam, up to its NUL
  bool operator==(const SentMessage&) const = default;
};

class ScriptedShell : public ShellOperations {
 public:
  // Script.
  ShellHandle ownerHandle = 0x5150;
  ShellHandle browseResult = 0;
  std::function<void(BrowseInfoA&)> whileOpen;  // runs inside SHBrowseForFolderA
  std::string lookupWrites;                      // bytes copied into the path buffer
  std::int32_t lookupReturns = 1;
  bool failWindowHandle = false, failToAnsi = false, failFromAnsi = false, failLookup = false,
       failSend = false;

  // Record.
  std::vector<std::string> calls;
  BrowseInfoA seenInfo{};
  std::string seenTitle;
  std::vector<ShellHandle> lookedUp, freed;
  std::vector<std::string> lookupBuffers;  // the buffer's first 260 bytes as each lookup found it
  std::vector<SentMessage> sent;
  const char* lstrcatFirst = nullptr;
  std::string lstrcatSecond;

  ShellHandle SHBrowseForFolderA(BrowseInfoA* bi) override {
    calls.push_back("browse");
    seenInfo = *bi;
    seenTitle = bi->lpszTitle != nullptr ? bi->lpszTitle : "<null>";
    if (whileOpen) whileOpen(*bi);
    return browseResult;
  }
  std::int32_t SHGetPathFromIDListA(ShellHandle pidl, char* pszPath) override {
    calls.push_back("lookup");
    lookedUp.push_back(pidl);
    lookupBuffers.emplace_back(pszPath, kMaxPath);
    if (failLookup) throw std::runtime_error("lookup failed");
    lookupWrites.copy(pszPath, std::min<std::size_t>(lookupWrites.size(), kMaxPath));
    return lookupReturns;
  }
  std::intptr_t SendMessageA(ShellHandle hwnd, std::uint32_t msg, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    calls.push_back("send");
    if (failSend) throw std::runtime_error("send failed");
    sent.push_back({hwnd, msg, wParam, reinterpret_cast<const char*>(lParam)});
    return 0;
  }
  char* lstrcatA(char* first, const char* second) override {
    calls.push_back("lstrcat");
    lstrcatFirst = first;
    lstrcatSecond = second;
    return first;
  }
  void CoTaskMemFree(ShellHandle pidl) override {
    calls.push_back("free");
    freed.push_back(pidl);
  }
  ShellHandle windowHandle(const OwnerWindow&) override {
    calls.push_back("handle");
    if (failWindowHandle) throw std::runtime_error("no handle");
    return ownerHandle;
  }
  // A one-byte-per-character 8-bit form keeps the byte counts plain.
  std::string toAnsi(const std::u16string& text) override {
    if (failToAnsi) throw std::runtime_error("toAnsi failed");
    return std::string(text.begin(), text.end());
  }
  std::u16string fromAnsi(const std::string& text) override {
    if (failFromAnsi) throw std::runtime_error("fromAnsi failed");
    std::u16string out;
    for (unsigned char c : text) out += static_cast<char16_t>(c);
    return out;
  }
};

class FixedOwner : public OwnerWindow {
 public:
  std::uintptr_t nativeHandle() const override { return 0x5150; }
};

}  // namespace lorvanta::testing

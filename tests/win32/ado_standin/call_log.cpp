#include "call_log.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "control.h"

namespace ado_standin {

namespace {

std::vector<std::pair<const IUnknown*, std::string>>& objectNames() {
  static std::vector<std::pair<const IUnknown*, std::string>> names;
  return names;
}

std::string nameOf(const IUnknown* object) {
  if (!object) return "null";
  for (const auto& [known, name] : objectNames())
    if (known == object) return name;
  return "foreign";
}

std::string hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

}  // namespace

void logLine(const std::string& line) {
  const std::wstring path = logPath();
  if (path.empty()) return;
  // Opened per line, so every line is on disk before the call returns.
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string nextName(const char* kind) {
  static std::map<std::string, int> made;
  return std::string(kind) + "#" + std::to_string(++made[kind]);
}

void nameObject(const IUnknown* object, const std::string& name) {
  objectNames().emplace_back(object, name);
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string textOf(BSTR text) {
  if (!text) return "null";
  std::string out = "\"";
  for (char c : utf8(std::wstring(text, SysStringLen(text)))) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string textOf(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
      return "VT_EMPTY";
    case VT_NULL:
      return "VT_NULL";
    case VT_BSTR:
      return "VT_BSTR " + textOf(value.bstrVal);
    case VT_I2:
      return "VT_I2 " + std::to_string(value.iVal);
    case VT_I4:
      return "VT_I4 " + std::to_string(value.lVal);
    case VT_ERROR:
      return "VT_ERROR " + hex(static_cast<unsigned long>(value.scode));
    case VT_BOOL:
      return std::string("VT_BOOL ") + (value.boolVal ? "true" : "false");
    case VT_DISPATCH:
      return "VT_DISPATCH " + nameOf(value.pdispVal);
    case VT_UNKNOWN:
      return "VT_UNKNOWN " + nameOf(value.punkVal);
    default:
      return "VT " + hex(value.vt);
  }
}

std::string textOf(REFIID iid) {
  wchar_t text[40] = {};
  StringFromGUID2(iid, text, 40);
  return utf8(text);
}

std::string hresultText(HRESULT hr) { return hex(static_cast<unsigned long>(hr)); }

}  // namespace ado_standin

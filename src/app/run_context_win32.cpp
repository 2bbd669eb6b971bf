#include "app/run_context_win32.h"

#include <windows.h>

#include "common/utf16.h"

namespace lorvanta {

namespace {

std::u16string environmentText(const wchar_t* name) {
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(name, value, 256);
  if (length == 0 || length >= 256) return {};
  return std::u16string(value, value + length);
}

// The local time now and its offset from UTC, as Windows' time-zone setting
// gives them, daylight saving included.
LocalTime localTimeNow() {
  FILETIME utc{}, local{};
  GetSystemTimeAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  SYSTEMTIME t{};
  FileTimeToSystemTime(&local, &t);
  const auto ticks = [](const FILETIME& f) {
    return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
  };
  // In 100-nanosecond ticks, a whole number of minutes.
  const int offsetMinutes = static_cast<int>((ticks(local) - ticks(utc)) / 600000000LL);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, offsetMinutes};
}

}  // namespace

RunContext runContextNow(const std::u16string& folder) {
  RunContext context{localTimeNow(), environmentText(L"COMPUTERNAME"), environmentText(L"USERNAME"),
                     fromUtf8(LORVANTA_VERSION_TEXT), folder};
  if (context.computer.empty()) {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(name, &size)) context.computer.assign(name, name + size);
  }
  return context;
}

}  // namespace lorvanta

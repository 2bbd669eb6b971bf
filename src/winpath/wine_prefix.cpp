#include "winpath/wine_prefix.h"

#include <cstdlib>
#include <system_error>

#include "common/utf16.h"
#include "winpath/winpath.h"

namespace fs = std::filesystem;

namespace lorvanta {

namespace {

bool prefixFromEnvironment() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix != nullptr && *prefix != '\0';
}

bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool hasDriveLetter(const std::u16string& path) {
  return path.size() >= 2 && path[1] == u':' &&
         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

}  // namespace

fs::path winePrefix() {
  if (prefixFromEnvironment()) return std::getenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "") / ".wine";
}

std::optional<fs::path> driveCFolder() {
  const fs::path drive = winePrefix() / "dosdevices" / "c:";
  if (!isFolder(drive)) return std::nullopt;
  std::error_code ec;
  const fs::path target = fs::canonical(drive, ec);
  return ec ? drive : target;
}

std::u16string missingDriveExplanation(const std::u16string& windowsPath) {
  if (!hasDriveLetter(windowsPath)) return {};
  const fs::path prefix = winePrefix();
  const char lower = static_cast<char>(windowsPath[0] | 0x20);
  const char16_t upper = static_cast<char16_t>(lower - 0x20);
  const fs::path drive = prefix / "dosdevices" / (std::string(1, lower) + ":");
  const std::u16string searched = fromUtf8(resolveWindowsPath(windowsPath).parent_path().string());
  const std::u16string where = fromUtf8(prefix.string());
  if (!isFolder(prefix)) {
    return u"There is no Wine prefix at " + where +
           (prefixFromEnvironment() ? u" (WINEPREFIX)" : u" (WINEPREFIX is not set)") +
           u"; the folder searched was " + searched + u".";
  }
  if (!isFolder(drive)) {
    return u"The Wine prefix " + where + u" has no drive " + std::u16string(1, upper) + u": (" +
           fromUtf8(drive.string()) + u" is missing); the folder searched was " + searched + u".";
  }
  return {};
}

}  // namespace lorvanta

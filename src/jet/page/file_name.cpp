#include "jet/page/file_name.h"

namespace lorvanta::jet {
namespace {

// Where the folder ends in the shown name: either separator, as a typed
// Windows path uses one and a host path the other.
std::size_t folderEnd(const std::string& shown) { return shown.find_last_of("\\/"); }

}  // namespace

FileName FileName::withSuffix(const std::string& suffix) const {
  std::filesystem::path named = host;
  named += suffix;
  return {named, shown + suffix};
}

FileName FileName::beside(const std::string& fileName) const {
  const std::size_t cut = folderEnd(shown);
  return {host.parent_path() / fileName, cut == std::string::npos ? fileName : shown.substr(0, cut + 1) + fileName};
}

FileName FileName::folder() const {
  const std::size_t cut = folderEnd(shown);
  std::string shownFolder = cut == std::string::npos ? "." : shown.substr(0, cut == 0 ? 1 : cut);
  return {host.parent_path(), shownFolder};
}

}  // namespace lorvanta::jet

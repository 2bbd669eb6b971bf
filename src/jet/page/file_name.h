// A file as the engine reaches it (its host path) and as its messages name
// it: the path the user typed, which may be a Windows path the host never
// sees. The journal and Jet's lock file lie beside the database and are
// shown beside it, in the folder as it was typed.
#pragma once

#include <filesystem>
#include <string>

namespace lorvanta::jet {

struct FileName {
  FileName() = default;
  // Named by its host path (the tools, the tests: what was typed is that path).
  FileName(std::filesystem::path hostPath) : host(std::move(hostPath)), shown(host.string()) {}
  FileName(const char* hostPath) : FileName(std::filesystem::path(hostPath)) {}
  FileName(const std::string& hostPath) : FileName(std::filesystem::path(hostPath)) {}
  FileName(std::filesystem::path hostPath, std::string shownName)
      : host(std::move(hostPath)), shown(std::move(shownName)) {}

  // The same name with `suffix` added (the journal, its saved copies).
  FileName withSuffix(const std::string& suffix) const;
  // The file `fileName` in the same folder.
  FileName beside(const std::string& fileName) const;
  // The folder that holds it.
  FileName folder() const;

  std::filesystem::path host;
  std::string shown;
};

}  // namespace lorvanta::jet

// A file system in memory that knows what is durable: writes, truncations and
// new or removed names only survive a simulated power loss (crash) once the
// file, or the folder, was synced. Whether the rest survives is chosen per file
// by the test, so it can take the worst case for each file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jet/page/file_system.h"

namespace lorvanta::jet::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  std::unique_ptr<RandomAccessFile> create(const FileName& name, const std::filesystem::path& like) override;
  std::unique_ptr<RandomAccessFile> openReadOnly(const FileName& name) override;
  std::unique_ptr<RandomAccessFile> openLocked(const FileName& database) override;
  std::filesystem::path resolve(const FileName& name) override;
  bool canWrite(const FileName& name) override;
  std::uint32_t owner(const FileName& name) override;
  std::uint32_t runningUser() override;
  std::vector<std::string> names(const FileName& folder) override;
  FileKind kind(const FileName& name) override;
  void remove(const FileName& name) override;
  void rename(const FileName& from, const FileName& to) override;
  void syncDirectory(const FileName& directory) override;

  std::unique_ptr<RandomAccessFile> openWritable(const std::filesystem::path& path);
  // Creates or replaces a file, durably.
  void put(const std::filesystem::path& path, std::vector<std::uint8_t> bytes);
  // The current bytes of a file; empty when there is none.
  std::vector<std::uint8_t> contents(const std::filesystem::path& path) const;

  // Power loss. A file keeps its unsynced changes when keepUnsyncedData(path)
  // says so, else only what was synced; unsynced names (created or removed)
  // likewise by keepUnsyncedNames. Files opened before stop working.
  void crash(const std::function<bool(const std::filesystem::path&)>& keepUnsyncedData,
             bool keepUnsyncedNames);

  struct Node {
    std::vector<std::uint8_t> current;
    std::vector<std::uint8_t> durable;
  };

 private:
  std::unique_ptr<RandomAccessFile> open(const std::filesystem::path& path, bool writable);

  using Names = std::map<std::filesystem::path, std::shared_ptr<Node>>;
  Names names_;
  Names durableNames_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace lorvanta::jet::testing

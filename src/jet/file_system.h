// The operations on names beside the database that a PageFile does not have:
// the journal is created, found, deleted and made durable through these. Real
// files here (file_system.cpp); tests use one in memory that can fail, tear or
// "crash" at any chosen operation.
#pragma once

#include <filesystem>
#include <memory>

#include "jet/page_file.h"

namespace lorvanta::jet {

// Every operation throws JetError(Io) naming the file when it fails.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A new, empty, writable file; fails when the name exists.
  virtual std::unique_ptr<PageFile> create(const std::filesystem::path& path) = 0;
  virtual std::unique_ptr<PageFile> openReadOnly(const std::filesystem::path& path) = 0;
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual void remove(const std::filesystem::path& path) = 0;
  // Makes the names created and removed in the folder durable (fsync of the folder).
  virtual void syncDirectory(const std::filesystem::path& directory) = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<PageFile> create(const std::filesystem::path& path) override;
  std::unique_ptr<PageFile> openReadOnly(const std::filesystem::path& path) override;
  bool exists(const std::filesystem::path& path) override;
  void remove(const std::filesystem::path& path) override;
  void syncDirectory(const std::filesystem::path& directory) override;
};

}  // namespace lorvanta::jet

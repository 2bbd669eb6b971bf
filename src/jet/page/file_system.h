// The operations on names beside the database that a PageFile does not have:
// the journal is created, found, deleted and made durable through these. Real
// files here (file_system.cpp); tests use one in memory that can fail, tear or
// "crash" at any chosen operation.
#pragma once

#include <filesystem>
#include <memory>

#include "jet/page/page_file.h"

namespace lorvanta::jet {

enum class FileKind { Missing, Regular, Other };

// Every operation throws JetError(Io) naming the file when it fails.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A new, empty, writable file; fails when the name exists.
  virtual std::unique_ptr<PageFile> create(const std::filesystem::path& path) = 0;
  virtual std::unique_ptr<PageFile> openReadOnly(const std::filesystem::path& path) = 0;
  // What the name is, without following a symbolic link or opening anything
  // (a pipe would block the open).
  virtual FileKind kind(const std::filesystem::path& path) = 0;
  bool exists(const std::filesystem::path& path) { return kind(path) != FileKind::Missing; }
  virtual void remove(const std::filesystem::path& path) = 0;
  // Gives a file another name in the same folder; `to` must not exist.
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Makes the names created and removed in the folder durable (fsync of the folder).
  virtual void syncDirectory(const std::filesystem::path& directory) = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<PageFile> create(const std::filesystem::path& path) override;
  std::unique_ptr<PageFile> openReadOnly(const std::filesystem::path& path) override;
  FileKind kind(const std::filesystem::path& path) override;
  void remove(const std::filesystem::path& path) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void syncDirectory(const std::filesystem::path& directory) override;
};

}  // namespace lorvanta::jet

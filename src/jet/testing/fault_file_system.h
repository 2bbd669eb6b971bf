// Wraps a FileSystem and the database's RandomAccessFile and counts, across all of
// them, the operations that change something: create, write, truncate, sync,
// delete, rename and folder sync. At the chosen k-th one it fails (an I/O error,
// nothing applied), tears (a write applies only its first half, then the
// machine stops) or crashes (that operation and everything after it, reads
// included, is not applied). Tests loop k over every operation of a run.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jet/page/file_system.h"

namespace lorvanta::jet::testing {

enum class Fault { None, Fail, Tear, Crash };

const char* faultName(Fault fault);

class FaultFileSystem final : public FileSystem {
 public:
  FaultFileSystem(FileSystem& inner, Fault fault, int at) : inner_(inner), fault_(fault), at_(at) {}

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

  // Puts a file opened elsewhere (the database) under the same count.
  std::unique_ptr<RandomAccessFile> wrap(std::unique_ptr<RandomAccessFile> file, const std::filesystem::path& path = {});

  int operations() const { return operations_; }
  // Each counted operation so far, as "write <path>", "sync <path>", "create <path>"...
  const std::vector<std::string>& log() const { return log_; }
  // Bytes read through files opened here.
  std::uint64_t bytesRead() const { return bytesRead_; }
  void countRead(std::size_t bytes) { bytesRead_ += bytes; }

  // Owners reported in place of the real ones: a file another user made.
  std::map<std::filesystem::path, std::uint32_t> owners;

  // Called once a file is created, before anything is written to it: what
  // another process could do to the name meanwhile.
  std::function<void(const std::filesystem::path&)> afterCreate;

  // Before each counted operation: throws when it must not be applied, returns
  // true when a write must apply only half.
  bool admit(bool isWrite, const std::string& what = {});
  // Reads and queries are not counted, but a stopped machine does none.
  void checkRunning() const;

 private:
  FileSystem& inner_;
  Fault fault_;
  int at_;
  int operations_ = 0;
  bool stopped_ = false;
  std::vector<std::string> log_;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace lorvanta::jet::testing

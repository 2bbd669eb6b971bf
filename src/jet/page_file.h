// Byte storage under the pager: a real file, a buffer in memory (tests,
// fuzzers), or a wrapper that fails on the k-th operation (fault tests).
// Only the pager talks to a PageFile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace lorvanta::jet {

class PageFile {
 public:
  virtual ~PageFile() = default;
  virtual std::uint64_t size() = 0;
  // Reads exactly out.size() bytes or throws JetError(Io).
  virtual void read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  virtual void write(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual void truncate(std::uint64_t size) = 0;
  virtual void sync() = 0;
  virtual bool writable() const = 0;
  // Exclusive advisory lock over the whole file: false when another process holds one.
  virtual bool tryLockExclusive() = 0;
  virtual void unlock() = 0;
};

// Opens a file; throws JetError(Io) naming the file when it cannot.
std::unique_ptr<PageFile> openPageFile(const std::filesystem::path& path, bool writable);

class MemoryPageFile : public PageFile {
 public:
  explicit MemoryPageFile(std::vector<std::uint8_t> bytes, bool writable = true)
      : bytes_(std::move(bytes)), writable_(writable) {}
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  std::uint64_t size() override { return bytes_.size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override;
  void truncate(std::uint64_t size) override;
  void sync() override {}
  bool writable() const override { return writable_; }
  bool tryLockExclusive() override;
  void unlock() override { locked_ = false; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool writable_;
  bool locked_ = false;
};

// Counts reads, writes and syncs and fails the chosen one (1-based; 0 = never).
// A failing write may first write only the front half of its bytes.
struct FaultPlan {
  std::uint64_t failRead = 0;
  std::uint64_t failWrite = 0;
  std::uint64_t failSync = 0;
  bool partialWrite = false;
};

class FaultInjectingPageFile : public PageFile {
 public:
  FaultInjectingPageFile(std::unique_ptr<PageFile> inner, FaultPlan plan)
      : inner_(std::move(inner)), plan_(plan) {}
  PageFile& inner() { return *inner_; }
  std::uint64_t reads() const { return reads_; }
  std::uint64_t writes() const { return writes_; }
  std::uint64_t syncs() const { return syncs_; }

  std::uint64_t size() override { return inner_->size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override;
  void truncate(std::uint64_t size) override { inner_->truncate(size); }
  void sync() override;
  bool writable() const override { return inner_->writable(); }
  bool tryLockExclusive() override { return inner_->tryLockExclusive(); }
  void unlock() override { inner_->unlock(); }

 private:
  std::unique_ptr<PageFile> inner_;
  FaultPlan plan_;
  std::uint64_t reads_ = 0, writes_ = 0, syncs_ = 0;
};

}  // namespace lorvanta::jet

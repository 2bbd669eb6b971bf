// Byte storage under the pager: a real file, or a buffer in memory (new
// databases, tests, fuzzers). Inside the page layer the journal writes its own
// file through one and the recovery puts pages back through one; above it only
// the creator, which writes a new file whole, uses one without a pager.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "jet/page/file_name.h"

namespace lorvanta::jet {

class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  virtual std::uint64_t size() = 0;
  // Reads exactly out.size() bytes or throws JetError(Io).
  virtual void read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  virtual void write(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual void truncate(std::uint64_t size) = 0;
  virtual void sync() = 0;
  virtual bool writable() const = 0;
};

// Opens an ordinary file (never a pipe or a device), through a link at its
// last name only when `followLink`; throws JetError(Io) naming the file when
// it cannot.
std::unique_ptr<RandomAccessFile> openRandomAccessFile(const FileName& name, bool writable, bool followLink = true);
// The file behind an open descriptor (taken over, closed with the RandomAccessFile),
// named `shownName` in its errors.
std::unique_ptr<RandomAccessFile> randomAccessFileOn(int fd, bool writable, const std::string& shownName);

class InMemoryFile : public RandomAccessFile {
 public:
  explicit InMemoryFile(std::vector<std::uint8_t> bytes, bool writable = true)
      : bytes_(std::move(bytes)), writable_(writable) {}
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  std::uint64_t size() override { return bytes_.size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override;
  void truncate(std::uint64_t size) override;
  void sync() override {}
  bool writable() const override { return writable_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool writable_;
};

}  // namespace lorvanta::jet

/*
 * Keeps files in memory and models what a crash would leave of them. A file is a Node with its
 * current bytes and the bytes last synced, and names are kept twice as well: as they are now and
 * as of their folder's last sync. A file's sync saves its bytes but not its name, and
 * syncDirectory saves names but not bytes, so a new file needs both to survive the strictest
 * crash. crash rebuilds both name tables and raises a shared generation number, which makes
 * handles opened earlier fail.
 */
#include "jet/testing/memory_file_system.h"

#include <algorithm>
#include <string>

#include "jet/base/error.h"

namespace lorvanta::jet::testing {
namespace {

class MemoryFile final : public RandomAccessFile {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, std::shared_ptr<int> generation,
             bool writable, std::filesystem::path path)
      : node_(std::move(node)),
        generation_(std::move(generation)),
        openedIn_(*generation_),
        writable_(writable),
        path_(std::move(path)) {}

  std::uint64_t size() override {
    alive();
    return node_->current.size();
  }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    alive();
    // Compared by subtraction so that a huge offset cannot overflow. In a 100-byte file, 10 bytes
    // at offset 90 can be read and 11 fail; there are no short reads.
    if (offset > node_->current.size() || node_->current.size() - offset < out.size())
      fail("ends before offset " + std::to_string(offset + out.size()));
    std::copy_n(node_->current.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    alive();
    if (!writable_) fail("is open read-only");
    // A gap is filled with zeros: 4 bytes written at offset 20 of a 10-byte file make it 24 long,
    // with bytes 10 to 19 zero.
    if (node_->current.size() < offset + data.size()) node_->current.resize(offset + data.size());
    std::copy(data.begin(), data.end(), node_->current.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  void truncate(std::uint64_t size) override {
    alive();
    if (!writable_) fail("is open read-only");
    // Also lengthens the file, adding zeros, when `size` is above the current size.
    node_->current.resize(size);
  }
  void sync() override {
    alive();
    // Copies the whole file. Until this runs, `durable` keeps the older bytes, which are none for
    // a newly created file.
    node_->durable = node_->current;
  }
  bool writable() const override { return writable_; }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throwError(ErrorKind::Io, "'" + path_.string() + "' " + what + ".");
  }
  void alive() const {
    if (*generation_ != openedIn_) fail("was open before the crash");
  }

  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::shared_ptr<int> generation_;
  // Initialised from the generation_ member, so it must stay declared after it.
  int openedIn_;
  bool writable_;
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<RandomAccessFile> MemoryFileSystem::openLocked(const FileName& database) {
  return open(database.host, true);
}

std::filesystem::path MemoryFileSystem::resolve(const FileName& name) {
  if (names_.count(name.host) == 0) throwError(ErrorKind::Io, "'" + name.shown + "' does not exist.");
  return name.host;
}

bool MemoryFileSystem::canWrite(const FileName&) { return true; }

// One user owns every file and runs every open.
std::uint32_t MemoryFileSystem::owner(const FileName& name) {
  if (names_.count(name.host) == 0) throwError(ErrorKind::Io, "'" + name.shown + "' does not exist.");
  return 1000;
}

std::uint32_t MemoryFileSystem::runningUser() { return 1000; }

std::vector<std::string> MemoryFileSystem::names(const FileName& folder) {
  std::vector<std::string> found;
  for (const auto& [path, node] : names_) {
    // Matches direct children only; a folder with no files in it gives an empty list, not an
    // error.
    if (path.parent_path() == folder.host) found.push_back(path.filename().string());
  }
  return found;
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::create(const FileName& name, const std::filesystem::path&) {
  const std::filesystem::path& path = name.host;
  if (names_.count(path) != 0) throwError(ErrorKind::Io, "'" + name.shown + "' exists.");
  // The name enters names_ alone, so until its folder is synced, a crash that drops unsynced names
  // loses the file.
  names_.emplace(path, std::make_shared<Node>());
  return open(path, true);
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::openReadOnly(const FileName& name) {
  return open(name.host, false);
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::openWritable(const std::filesystem::path& path) {
  return open(path, true);
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::open(const std::filesystem::path& path, bool writable) {
  auto it = names_.find(path);
  if (it == names_.end()) throwError(ErrorKind::Io, "'" + path.string() + "' does not exist.");
  // Opens of one path share the Node, so a write through one handle is seen by the others at once.
  return std::make_unique<MemoryFile>(it->second, generation_, writable, path);
}

FileKind MemoryFileSystem::kind(const FileName& name) {
  // Folders have no entries of their own, so a folder's path is reported as missing.
  return names_.count(name.host) != 0 ? FileKind::Regular : FileKind::Missing;
}

void MemoryFileSystem::rename(const FileName& from, const FileName& to) {
  auto it = names_.find(from.host);
  if (it == names_.end()) throwError(ErrorKind::Io, "'" + from.shown + "' does not exist.");
  // An existing target is never replaced, which also refuses renaming a file to its own name.
  if (names_.count(to.host) != 0) throwError(ErrorKind::Io, "'" + to.shown + "' exists.");
  // The pointer is copied before the erase destroys its entry. The Node stays the same, so open
  // handles follow the file, while durableNames_ keeps the old name until the folder is synced.
  auto node = it->second;
  names_.erase(it);
  names_.emplace(to.host, std::move(node));
}

void MemoryFileSystem::remove(const FileName& name) {
  // Open handles hold the Node and go on working. A durable name can still come back in a crash
  // until the folder is synced.
  if (names_.erase(name.host) == 0) throwError(ErrorKind::Io, "'" + name.shown + "' does not exist.");
}

void MemoryFileSystem::syncDirectory(const FileName& folder) {
  const std::filesystem::path& directory = folder.host;
  // Old entries go first, so that removed and renamed names disappear. After a move between
  // folders, syncing just the new one leaves both names durable.
  std::erase_if(durableNames_, [&](const auto& entry) { return entry.first.parent_path() == directory; });
  for (const auto& [path, node] : names_)
    if (path.parent_path() == directory) durableNames_[path] = node;
}

void MemoryFileSystem::put(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) {
  auto node = std::make_shared<Node>();
  node->current = bytes;
  node->durable = std::move(bytes);
  // Replaces any file at this path; handles opened before keep the old Node.
  names_[path] = node;
  durableNames_[path] = node;
}

std::vector<std::uint8_t> MemoryFileSystem::contents(const std::filesystem::path& path) const {
  auto it = names_.find(path);
  // A missing file and an empty one give the same result.
  return it == names_.end() ? std::vector<std::uint8_t>{} : it->second->current;
}

void MemoryFileSystem::crash(const std::function<bool(const std::filesystem::path&)>& keepUnsyncedData,
                             bool keepUnsyncedNames) {
  Names survivors = keepUnsyncedNames ? names_ : durableNames_;
  for (auto& [path, node] : survivors) {
    // Fresh Nodes cut the survivors off from old handles, and two durable names that shared a Node
    // become separate files.
    auto fresh = std::make_shared<Node>();
    fresh->current = keepUnsyncedData(path) ? node->current : node->durable;
    fresh->durable = fresh->current;
    node = fresh;
  }
  names_ = survivors;
  durableNames_ = survivors;
  // Raised through the pointer that handles share, so an open one fails on its next size, read,
  // write, truncate or sync.
  ++*generation_;
}

}  // namespace lorvanta::jet::testing

// The lock on the database held from the existence query to Update, so that a
// second copy of this program, or Jet under Wine, cannot interleave.
//
// Which locks we take, and how they meet Jet's own:
//  - The .mdb is opened read-write and locked as a whole, never waiting: an
//    exclusive flock() and an exclusive fcntl() lock over every byte offset
//    (an open-file-description lock, F_OFD_SETLK, so that two handles in one
//    process conflict too; plain F_SETLK only where the kernel lacks it).
//    Either one held elsewhere fails with "The database is in use ...".
//  - Jet keeps "<name>.ldb" beside the .mdb and locks bytes far past its end:
//    one byte per connected user at 0x10000001..0x100000FF, page and table
//    locks above, all within 0x10000001..0x6FF800FF. Under Wine, wineserver
//    turns those Windows byte-range locks into POSIX fcntl locks on the same
//    file, so we can see them (checked under Wine 8 with a Windows program's
//    LockFile: its byte shows here as an fcntl lock, and LockFile on a byte we
//    hold fails with ERROR_LOCK_VIOLATION): an existing .ldb (any letter case)
//    with a user byte held means a live Jet user, and the database is in use.
//    A .ldb with no lock held was left by a program that ended or crashed; Jet
//    ignores such a file, and so do we.
//  - We take part in that protocol: we open (or create) the .ldb and lock,
//    exclusively, Jet's whole lock range from the first user byte on. A Jet
//    that starts meanwhile finds no free user slot and no page it can lock, so
//    it cannot open the file shared and write between our query and our
//    insert, just as if we had opened it exclusively. On release we delete the
//    .ldb when no other user byte is held: ours, or a stale one left by a
//    program that ended or crashed. We create it with the database's mode
//    and group; a .ldb that is not an ordinary file (a pipe, a link, a
//    device) is refused and left alone, and the name is deleted only while
//    it still is the file we locked.
//  - All of these are kernel locks that end with the process: a lock file left
//    by a crashed or killed holder never blocks anyone.
// What this cannot see: Access on Windows over a network share (its locks live
// in the Windows server, not in POSIX locks here), and Jet opening the file
// exclusively under Wine, which uses share modes only Wine itself enforces.
#pragma once

#include <cstdint>
#include <filesystem>

#include "jet/page/file_name.h"

namespace lorvanta::jet {

inline constexpr std::uint64_t kJetFirstUserLock = 0x10000001;
inline constexpr std::uint64_t kJetLastUserLock = 0x100000FF;
inline constexpr std::uint64_t kJetLastLock = 0x6FF800FF;

class FileLock {
 public:
  // Throws JetError(Busy) when another process or handle holds the database,
  // JetError(Io) when a file cannot be opened or created.
  explicit FileLock(const FileName& database);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  const std::filesystem::path& lockFilePath() const { return lockFile_.host; }
  // The database, opened read-write, that the lock holds.
  int databaseDescriptor() const { return databaseFd_; }

 private:
  void release();

  int databaseFd_ = -1;
  int lockFileFd_ = -1;
  FileName lockFile_;
};

// Jet's lock file for the database: an existing "<stem>.ldb" in any letter
// case, else the name Jet would create.
std::filesystem::path jetLockFileFor(const std::filesystem::path& database);

// True when a user byte of that .ldb is locked by another process or handle.
bool jetLockFileHasLiveUser(const FileName& lockFile);

}  // namespace lorvanta::jet

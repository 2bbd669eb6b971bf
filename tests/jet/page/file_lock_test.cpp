#include "jet/page/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "jet/base/error.h"

namespace lorvanta::jet {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("file_lock_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    db_ = dir_ / "dbQOR.mdb";
    std::ofstream(db_, std::ios::binary) << std::string(8192, 'x');
  }
  void TearDown() override {
    for (pid_t child : children_) stop(child);
    std::filesystem::remove_all(dir_);
  }

  // Runs holdLocks in a child process that then waits to be killed; returns
  // once the child has taken its locks.
  pid_t spawnHolder(const std::function<void()>& holdLocks) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      char ok = 1;
      try {
        holdLocks();
      } catch (...) {
        ok = 0;
      }
      (void)!::write(ready[1], &ok, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 1) << "the child could not take its locks";
    ::close(ready[0]);
    children_.push_back(child);
    return child;
  }

  void stop(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::erase(children_, child);
  }

  // What wineserver does for Jet's LockFile: a process fcntl lock on the .ldb.
  static void lockByteLikeWine(const std::filesystem::path& ldb, std::uint64_t offset) {
    int fd = ::open(ldb.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0) throw std::runtime_error("open");
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
    if (::fcntl(fd, F_SETLK, &lock) != 0) throw std::runtime_error("lock");
  }

  void expectInUse() {
    try {
      FileLock lock(db_);
      ADD_FAILURE() << "the lock was taken";
    } catch (const JetError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::Busy);
      EXPECT_NE(std::string(error.what()).find("database is in use"), std::string::npos) << error.what();
    }
  }

  std::filesystem::path dir_;
  std::filesystem::path db_;
  std::vector<pid_t> children_;
};

TEST_F(FileLockTest, SecondHandleInTheSameProcessIsRefused) {
  {
    FileLock first(db_);
    expectInUse();
  }
  EXPECT_NO_THROW(FileLock again(db_));
}

// A holder that is killed cannot release anything itself; its locks die with
// it, and the .ldb it leaves behind is stale.
TEST_F(FileLockTest, OtherProcessIsRefusedUntilItIsKilled) {
  pid_t holder = spawnHolder([&] { new FileLock(db_); });
  expectInUse();
  stop(holder);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "dbQOR.ldb"));
  EXPECT_NO_THROW(FileLock after(db_));
}

// Another program's whole-file lock of either kind: flock, or a process
// fcntl lock (what wineserver makes of a Windows lock on the .mdb).
TEST_F(FileLockTest, ProgramHoldingAWholeFileLockIsRefused) {
  for (bool useFlock : {true, false}) {
    SCOPED_TRACE(useFlock ? "flock" : "fcntl");
    pid_t holder = spawnHolder([&] {
      int fd = ::open(db_.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if ((useFlock ? ::flock(fd, LOCK_EX) : ::fcntl(fd, F_SETLK, &lock)) != 0) throw std::runtime_error("lock");
    });
    expectInUse();
    stop(holder);
  }
}

// Jet's locks under Wine, by position in the .ldb: user bytes and the page
// lock region mean a live Jet; a byte below the range is not Jet's.
TEST_F(FileLockTest, JetLocksInTheLdbMeanInUse) {
  struct Case {
    const char* ldbName;
    std::uint64_t offset;
    bool inUse;
  };
  const Case cases[] = {
      {"dbQOR.ldb", kJetFirstUserLock, true},
      {"dbQOR.ldb", kJetLastUserLock, true},
      {"DBQOR.LDB", kJetFirstUserLock + 7, true},
      {"dbQOR.ldb", 0x2000A601, true},
      {"dbQOR.ldb", kJetFirstUserLock - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ldbName) + " byte " + std::to_string(c.offset));
    const std::filesystem::path ldb = dir_ / c.ldbName;
    pid_t holder = spawnHolder([&] { lockByteLikeWine(ldb, c.offset); });
    EXPECT_EQ(jetLockFileHasLiveUser(ldb), c.offset <= kJetLastUserLock && c.offset >= kJetFirstUserLock);
    if (c.inUse) {
      expectInUse();
    } else {
      EXPECT_NO_THROW(FileLock lock(db_));
    }
    stop(holder);
    EXPECT_NO_THROW(FileLock lock(db_));
    std::filesystem::remove(ldb);
  }
}

// A .ldb that a crashed program left (no user byte held) neither blocks the
// open nor outlives it, whatever the letter case of its name.
TEST_F(FileLockTest, StaleLdbDoesNotBlockAndIsRemoved) {
  for (const char* name : {"dbQOR.ldb", "DBQOR.LDB"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path ldb = dir_ / name;
    const std::string entry = std::string("PC-KASIR") + std::string(24, '\0') + "Admin" + std::string(27, '\0');
    std::ofstream(ldb, std::ios::binary) << entry;
    EXPECT_FALSE(jetLockFileHasLiveUser(ldb));
    {
      FileLock lock(db_);
      EXPECT_EQ(lock.lockFilePath(), ldb);
      EXPECT_TRUE(std::filesystem::exists(ldb));
    }
    EXPECT_FALSE(std::filesystem::exists(ldb));
  }
}

// While we hold the database, another process testing the .ldb the way Jet
// under Wine would (a process fcntl lock on a user byte) finds it taken; the
// .ldb we created goes away on release.
TEST_F(FileLockTest, WeShowAsAJetUserAndRemoveOurLdb) {
  const std::filesystem::path ldb = dir_ / "dbQOR.ldb";
  {
    FileLock lock(db_);
    ASSERT_TRUE(std::filesystem::exists(ldb));
    EXPECT_TRUE(jetLockFileHasLiveUser(ldb));
    for (std::uint64_t offset : {kJetFirstUserLock, kJetLastUserLock, std::uint64_t{0x2000A601}}) {
      pid_t child = ::fork();
      if (child == 0) {
        try {
          lockByteLikeWine(ldb, offset);
          ::_exit(0);
        } catch (...) {
          ::_exit(1);
        }
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_EQ(WEXITSTATUS(status), 1) << "a Jet could lock byte " << offset;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(ldb));
  EXPECT_NO_THROW(FileLock again(db_));
}

TEST_F(FileLockTest, MissingDatabaseIsAnIoErrorNotInUse) {
  try {
    FileLock lock(dir_ / "absent.mdb");
    ADD_FAILURE() << "the lock was taken";
  } catch (const JetError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Io);
    EXPECT_NE(std::string(error.what()).find("absent.mdb"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.ldb"));
}

}  // namespace
}  // namespace lorvanta::jet

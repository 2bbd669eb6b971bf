// What lies beside the database, or around the run, that nobody may trust:
// a journal another user planted, one whose seals were lost, a set-aside
// journal whose number is not the first, a journal beside a link whose file
// moved, a file nobody may write, a group the user is not in, no display, a
// folder typed with control characters, a settings file of gigabytes. On
// files on disk, each case ends with the file as it was (or, where the
// journal was provably unused, with exactly one new row) and an answer that
// names what it found. Cases that need root to arrange skip without it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "jet/testing/fault_file_system.h"
#include "insert_support.h"
#include "jet/base/error.h"
#include "jet/operation/query.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/row_insert.h"
#include "jet/page/journal.h"
#include "registration_run.h"

namespace lorvanta::jet {
namespace {

using testing::Fault;
using testing::FaultFileSystem;
using testing::TargetCopy;
using testing::registrationRow;
using Bytes = std::vector<std::uint8_t>;

const std::u16string kPassword = u"CopperLeafStorm";
constexpr double kNow = 46100.25;
constexpr std::uint32_t kOtherUser = 65534;
const std::string kOurRow = R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x";

void insertThrough(FileSystem& fs, const std::filesystem::path& path) {
  std::unique_ptr<Database> session = openForUpdate(fs, path, kPassword);
  Table table = session->table(u"tblTabel");
  insertRow(*session, table, registrationRow(table), kNow);
}

// The insert killed once `pages` of its page writes reached the database
// (the operation after the last of them, in a clean insert on a copy, stops
// the machine).
void killedAfterPages(const std::filesystem::path& path, int pages) {
  std::vector<std::string> log;
  {
    TargetCopy scratch("tblTabel-missing.mdb");
    PosixFileSystem posix;
    FaultFileSystem counting(posix, Fault::None, 0);
    insertThrough(counting, scratch.database());
    log = counting.log();
    for (std::string& entry : log) entry = entry == "write " + scratch.database().string() ? "page" : "";
  }
  int at = 0;
  for (std::size_t i = 0; i < log.size() && at == 0; ++i) {
    if (log[i] == "page" && --pages == 0) at = static_cast<int>(i + 2);
  }
  ASSERT_GT(at, 0) << "the insert writes fewer pages";
  PosixFileSystem posix;
  FaultFileSystem fs(posix, Fault::Crash, at);
  EXPECT_THROW(insertThrough(fs, path), JetError);
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void editJournal(const TargetCopy& copy, const std::function<void(Bytes&)>& edit) {
  const std::filesystem::path journal = journalPathFor(copy.database());
  Bytes bytes = testing::readBytes(journal);
  ASSERT_FALSE(bytes.empty());
  edit(bytes);
  writeBytes(journal, bytes);
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = ~0u;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Both seals as an earlier journal left them: another salt, checksums intact.
void staleSeals(Bytes& j) {
  for (std::size_t at : {std::size_t{512}, j.size() - 32}) {
    j[at + 8] ^= 0x5A;
    const std::uint32_t crc = crc32(&j[at], 28);
    for (int i = 0; i < 4; ++i) j[at + 28 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
}

void zeroSeals(Bytes& j) {
  std::fill_n(j.begin() + 512, 32, 0);
  std::fill(j.end() - 32, j.end(), 0);
}

// Sets or clears an attribute (FS_IMMUTABLE_FL, FS_APPEND_FL); false where
// the file system has none or the process may not.
bool setAttribute(const std::filesystem::path& path, int attribute, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | attribute : flags & ~attribute;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

struct Answer {
  std::string text;  // every line of it
  int status = 0;    // as the unattended run would end
};

Answer registration(const TargetCopy& copy) {
  const auto messages = testing::registrationMessages(copy.folder(), kPassword);
  Answer answer;
  for (const std::string& m : messages) answer.text += m + "\n";
  answer.status = messages == std::vector<std::string>{"Selesai"} ? 0 : 1;
  return answer;
}

// The installed program, with nothing of this environment but PATH and `env`.
Answer program(const std::string& env, const std::string& arguments) {
  const testing::CommandResult r =
      testing::runCommand("env -i PATH=/usr/bin:/bin " + env + " " + LORVANTA_PROGRAM + " " + arguments);
  return {r.out, r.status};
}

// The insert as another user, in a child that drops root: uid kOtherUser,
// its own group alone. The child says through its status whether the
// journal and Jet's lock file were created owner-only (0600).
Answer registrationAsOtherUser(const TargetCopy& copy) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
      ::_exit(10);
    }
    int status = 0;
    try {
      PosixFileSystem posix;
      FaultFileSystem watching(posix, Fault::None, 0);
      mode_t journalMode = 0;
      watching.afterCreate = [&](const std::filesystem::path& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) journalMode = st.st_mode & 07777;
      };
      std::unique_ptr<Database> session = openForUpdate(watching, copy.database(), kPassword);
      struct stat ldb {};
      if (::stat((copy.folder() / "dbQOR.ldb").c_str(), &ldb) != 0 || (ldb.st_mode & 07777) != 0600) status |= 1;
      Table table = session->table(u"tblTabel");
      insertRow(*session, table, registrationRow(table), kNow);
      if (journalMode != 0600) status |= 2;
    } catch (const JetError&) {
      status |= 4;
    }
    ::_exit(status);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return {code == 0 ? "Selesai; journal and lock file 0600\n" : "child status " + std::to_string(code) + "\n",
          code == 0 ? 0 : 1};
}

// A user other than this process's.
std::uint32_t otherUser() { return ::geteuid() == kOtherUser ? kOtherUser - 1 : kOtherUser; }

// A journal planted by another user, as the fault file system reports its owner.
Answer plantedThroughOwner(const TargetCopy& copy) {
  PosixFileSystem posix;
  FaultFileSystem fs(posix, Fault::None, 0);
  fs.owners[journalPathFor(copy.database())] = otherUser();
  try {
    insertThrough(fs, copy.database());
  } catch (const JetError& e) {
    return {std::string("Insert gagal.\n") + e.what() + "\n", 1};
  }
  return {"Selesai\n", 0};
}

TEST(BesideTheDatabase, WhatNobodyMayTrustIsRefusedAndTheFileLeftAsItWas) {
  LORVANTA_REQUIRE_FIXTURES();
  const bool root = ::geteuid() == 0;
  enum Ends { Unchanged, OneNewRow };
  struct Case {
    const char* what;
    bool needsRoot;
    std::function<void(TargetCopy&)> arrange;
    std::function<Answer(TargetCopy&)> run;
    Ends ends;
    std::vector<std::string> mentions;
    int attribute = 0;  // set on the file before the run, cleared after
  };
  const auto kill = [](int pages) { return [=](TargetCopy& c) { killedAfterPages(c.database(), pages); }; };
  const auto killThen = [](int pages, std::function<void(Bytes&)> edit) {
    return [=](TargetCopy& c) {
      killedAfterPages(c.database(), pages);
      editJournal(c, edit);
    };
  };
  const std::string journal = "dbQOR.mdb-journal";
  const std::vector<Case> cases = {
      {"a sealed journal another user planted", true,
       [&](TargetCopy& c) {
         killedAfterPages(c.database(), 3);
         ASSERT_EQ(::chown(journalPathFor(c.database()).c_str(), kOtherUser, kOtherUser), 0);
       },
       registration, Unchanged, {journal + "' belongs to", "uid 65534", "Nothing was written"}},
      {"a journal another user planted (the file system's owner)", false, kill(3), plantedThroughOwner, Unchanged,
       {journal + "' belongs to", "uid " + std::to_string(otherUser()), "Nothing was written"}},
      {"both seals zeroed after 1 of 3 page writes", false, killThen(1, zeroSeals), registration, Unchanged,
       {"no valid seal", "no longer holds what it held", journal + "-not-applied'", "fails its check"}},
      {"both seals zeroed after 2 of 3 page writes", false, killThen(2, zeroSeals), registration, Unchanged,
       {"no valid seal", journal + "-not-applied'", "fails its check"}},
      {"both seals of an earlier journal after 1 of 3", false, killThen(1, staleSeals), registration, Unchanged,
       {"no valid seal", journal + "-not-applied'", "fails its check"}},
      {"a 40-byte journal after 1 of 3", false, killThen(1, [](Bytes& j) { j.resize(40); }), registration, Unchanged,
       {"no valid seal (it is 40 bytes long)", journal + "-not-applied'", "fails its check"}},
      {"only -not-applied-2, after 1 of 3", false,
       [](TargetCopy& c) {
         killedAfterPages(c.database(), 1);
         std::filesystem::rename(journalPathFor(c.database()), c.folder() / "dbQOR.mdb-journal-not-applied-2");
       },
       registration, Unchanged, {journal + "-not-applied-2'", "fails its check"}},
      {"a journal beside a link whose file moved", false,
       [](TargetCopy& c) {
         killedAfterPages(c.database(), 1);
         std::filesystem::create_directory(c.folder() / "moved");
         std::filesystem::rename(c.database(), c.folder() / "moved" / "elsewhere.mdb");
         std::filesystem::create_symlink(c.folder() / "moved" / "elsewhere.mdb", c.database());
       },
       registration, OneNewRow, {"Selesai"}},
      {"a file nobody may write (0444)", false,
       [](TargetCopy& c) { ASSERT_EQ(::chmod(c.database().c_str(), 0444), 0); }, registration, Unchanged,
       {"Insert gagal.", "Cannot update. Database or object is read-only."}},
      {"an immutable file", true, [](TargetCopy&) {}, registration, Unchanged,
       {"Insert gagal.", "Cannot update. Database or object is read-only."}, FS_IMMUTABLE_FL},
      {"an append-only file", true, [](TargetCopy&) {}, registration, Unchanged,
       {"Insert gagal.", "Cannot update. Database or object is read-only."}, FS_APPEND_FL},
      {"a database in a group the user is not in", true,
       [](TargetCopy& c) {
         ASSERT_EQ(::chown(c.folder().c_str(), kOtherUser, kOtherUser), 0);
         ASSERT_EQ(::chown(c.database().c_str(), kOtherUser, 0), 0);
         ASSERT_EQ(::chmod(c.database().c_str(), 0640), 0);
       },
       registrationAsOtherUser, OneNewRow, {"journal and lock file 0600"}},
      {"no display", false, [](TargetCopy&) {}, [](TargetCopy&) { return program("", ""); }, Unchanged,
       {"no display", "DISPLAY", "WAYLAND_DISPLAY", "--help", "--no-window"}},
      {"a folder typed with a newline and a terminal escape", false, [](TargetCopy&) {},
       [](TargetCopy& c) {
         return program("", "--folder " + testing::quoted(c.folder() / "x\nSelesai\x1b[2J") + " --no-window");
       },
       Unchanged, {"Insert gagal.", "x\\nSelesai\\x1b[2J/dbQOR.mdb'"}},
      {"a settings file of 2 GiB", false,
       [](TargetCopy& c) {
         std::filesystem::create_directories(c.folder() / "config" / "lorvanta");
         std::ofstream(c.folder() / "config" / "lorvanta" / "lorvanta.ini");
         std::filesystem::resize_file(c.folder() / "config" / "lorvanta" / "lorvanta.ini", 2ull << 30);
       },
       [](TargetCopy& c) {
         return program("XDG_CONFIG_HOME=" + testing::quoted(c.folder() / "config"),
                        "--folder " + testing::quoted(c.folder()) + " --no-window");
       },
       Unchanged, {"lorvanta/lorvanta.ini' is larger than 64 KiB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) {
      std::printf("[  SKIPPED ] %s: only root can arrange it (another owner, an attribute)\n", c.what);
      continue;
    }
    TargetCopy copy("tblTabel-missing.mdb");
    const auto exportedBefore = testing::exportedRows(copy.database(), "tblTabel");
    const auto readerBefore = testing::readerRows(copy.database(), kPassword, "tblTabel");
    c.arrange(copy);
    const Bytes arranged = testing::readBytes(copy.database());
    if (c.attribute != 0 && !setAttribute(copy.database(), c.attribute, true)) {
      std::printf("[  SKIPPED ] %s: the file system here has no such attribute\n", c.what);
      continue;
    }
    const Answer answer = c.run(copy);
    if (c.attribute != 0) {
      EXPECT_TRUE(setAttribute(copy.database(), c.attribute, false));
    }
    for (const std::string& text : c.mentions) EXPECT_NE(answer.text.find(text), std::string::npos) << answer.text;
    EXPECT_EQ(answer.status, c.ends == OneNewRow ? 0 : 1) << answer.text;
    // Neither a line an answer could be taken for nor a raw escape.
    if (c.ends == Unchanged) {
      for (const std::string& line : testing::lines(answer.text)) EXPECT_NE(line, "Selesai") << answer.text;
    }
    EXPECT_EQ(answer.text.find('\x1b'), std::string::npos) << answer.text;
    if (c.ends == Unchanged) {
      EXPECT_TRUE(testing::readBytes(copy.database()) == arranged) << "the file was written";
    } else {
      EXPECT_EQ(testing::added(exportedBefore, testing::exportedRows(copy.database(), "tblTabel")),
                std::vector<std::string>{kOurRow});
      EXPECT_EQ(testing::added(readerBefore, testing::readerRows(copy.database(), kPassword, "tblTabel")).size(), 1u);
      testing::expectFileChecksPass(copy.database(), kPassword);
    }
    if (std::string(c.what).find("planted") != std::string::npos) {
      EXPECT_TRUE(std::filesystem::exists(journalPathFor(copy.database()))) << "the planted journal was moved";
    }
  }
}

// Once the whole-file check after a set-aside journal finds the file whole,
// the journal is renamed to say so, with the date, and the runs after that
// read no more than a registration does.
TEST(BesideTheDatabase, AFileFoundWholeAfterASetAsideJournalIsCheckedOnce) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy copy("tblTabel-missing.mdb");
  const auto exportedBefore = testing::exportedRows(copy.database(), "tblTabel");
  // Damaged after every page was written: set aside, and the file is whole.
  killedAfterPages(copy.database(), 3);
  editJournal(copy, [](Bytes& j) { j.at(1024 + 300) ^= 0x10; });
  const std::uint64_t size = std::filesystem::file_size(copy.database());

  PosixFileSystem posix;
  FaultFileSystem first(posix, Fault::None, 0);
  try {
    insertThrough(first, copy.database());
    ADD_FAILURE() << "the run that set the journal aside wrote";
  } catch (const JetError& e) {
    EXPECT_NE(std::string(e.what()).find("passes its check"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("renamed '" + copy.folder().string() + "/dbQOR.mdb-journal-checked-whole-"),
              std::string::npos)
        << e.what();
  }
  EXPECT_GE(first.bytesRead(), size) << "the whole file was not checked";
  const std::vector<std::string> left = copy.leftovers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.front().starts_with("dbQOR.mdb-journal-checked-whole-20")) << left.front();
  EXPECT_EQ(left.front().size(), std::string("dbQOR.mdb-journal-checked-whole-YYYY-MM-DD").size()) << left.front();

  // The killed commit had written all its pages: the row is in, as the
  // registration's query finds.
  FaultFileSystem second(posix, Fault::None, 0);
  {
    std::unique_ptr<Database> session = openForUpdate(second, copy.database(), kPassword);
    const QueryResult found = runQuery(
        *session, parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = '455'"));
    EXPECT_EQ(found.rows.size(), 1u);
  }
  EXPECT_LT(second.bytesRead(), size / 2) << "the whole file was checked again";
  EXPECT_EQ(registration(copy).text, "Selesai\n");
  EXPECT_EQ(testing::added(exportedBefore, testing::exportedRows(copy.database(), "tblTabel")),
            std::vector<std::string>{kOurRow});
  EXPECT_EQ(copy.leftovers(), left);
}

}  // namespace
}  // namespace lorvanta::jet

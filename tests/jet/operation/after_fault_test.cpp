// What the next run does after a fault, on files on disk, through the one
// way in (Pager::open through openForUpdate and the registration): a journal
// is judged complete or cut off, damage left by an interrupted update is
// seen before anything is written, the journal and the lock file are opened
// once and never through a link, with the database's mode. Every case ends
// with the file unchanged or with exactly one new row and a file every
// reader accepts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "jet/testing/fault_file_system.h"
#include "insert_support.h"
#include "jet/base/error.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/open_for_update.h"
#include "jet/page/journal.h"
#include "registration_run.h"

namespace lorvanta::jet {
namespace {

using testing::Fault;
using testing::FaultFileSystem;
using testing::TargetCopy;
using testing::registrationRow;
using testing::tabelRow;
using Bytes = std::vector<std::uint8_t>;

const std::u16string kPassword = u"CopperLeafStorm";
constexpr double kNow = 46100.25;
constexpr std::size_t kPage = format::kPageSize;
const std::string kOurRow = R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x";

// Our row inserted through `fs` and the session's door.
void insertThrough(FileSystem& fs, const std::filesystem::path& path) {
  std::unique_ptr<Database> session = openForUpdate(fs, path, kPassword);
  Table table = session->table(u"tblTabel");
  insertRow(*session, table, registrationRow(table), kNow);
}

// The operations of a clean insert on a copy of `path`'s file, as FaultFileSystem logs them.
std::vector<std::string> insertOperations(const std::filesystem::path& path) {
  TargetCopy scratch("tblTabel-missing.mdb");
  std::filesystem::copy_file(path, scratch.database(), std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(scratch.database(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  PosixFileSystem posix;
  FaultFileSystem counting(posix, Fault::None, 0);
  insertThrough(counting, scratch.database());
  std::vector<std::string> log = counting.log();
  for (std::string& entry : log) {
    const std::string folder = scratch.folder().string();
    if (std::size_t at = entry.find(folder); at != std::string::npos) entry.replace(at, folder.size(), "");
  }
  return log;
}

// The insert killed at the operation (1-based) `pick` chooses from the clean run's log.
void killedInsert(const std::filesystem::path& path, const std::function<int(const std::vector<std::string>&)>& pick) {
  const int at = pick(insertOperations(path));
  PosixFileSystem posix;
  FaultFileSystem fs(posix, Fault::Crash, at);
  EXPECT_THROW(insertThrough(fs, path), JetError);
}

// The n-th write to the database itself (1-based operation number).
int databaseWrite(const std::vector<std::string>& log, int n) {
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == "write /dbQOR.mdb" && --n == 0) return static_cast<int>(i + 1);
  }
  ADD_FAILURE() << "the insert writes fewer pages";
  return 1;
}
int operationOf(const std::vector<std::string>& log, const std::string& what, int n = 1) {
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == what && --n == 0) return static_cast<int>(i + 1);
  }
  ADD_FAILURE() << "no " << what;
  return 1;
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void putLe(Bytes& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}
void resealHeader(Bytes& j) { putLe(j, 60, crc32(j.data(), 60), 4); }

bool mentions(const std::vector<std::string>& messages, const std::string& text) {
  return messages.size() == 1 && messages[0].find(text) != std::string::npos;
}

// Exactly one new row, ours, every earlier one kept, and every reader accepts the file.
void expectOneNewRow(const TargetCopy& copy, const std::vector<std::string>& exportedBefore,
                     const std::vector<std::string>& readerBefore) {
  EXPECT_EQ(testing::added(exportedBefore, testing::exportedRows(copy.database(), "tblTabel")),
            std::vector<std::string>{kOurRow});
  EXPECT_EQ(testing::added(readerBefore, testing::readerRows(copy.database(), kPassword, "tblTabel")).size(), 1u);
  testing::expectFileChecksPass(copy.database(), kPassword);
}

std::string setAsideOf(const TargetCopy& copy) { return copy.database().string() + "-journal-not-applied"; }
// The set-aside journal once the file was found whole, renamed to say so.
std::filesystem::path checkedWholeOf(const TargetCopy& copy) {
  for (const auto& entry : std::filesystem::directory_iterator(copy.folder())) {
    if (entry.path().filename().string().starts_with("dbQOR.mdb-journal-checked-whole-")) return entry.path();
  }
  return {};
}
// As the registration's messages show it: in the folder as the user gave it.
std::string shownSetAside(const TargetCopy& copy) { return copy.folder().string() + "/dbQOR.mdb-journal-not-applied"; }

// Hand-made journals beside a file an insert was killed on. One cut off
// before its seal was synced finds the database untouched: deleted, and the
// run adds the row. One sealed and then damaged is set aside and nothing is
// written: the file is checked whole; where the commit had finished its
// pages the check passes (the run says the journal may be deleted, and the
// next run finds the row in), where it had written only one page the file
// is damaged, and this and every later run refuse, naming the journal and
// the problem.
TEST(AfterFault, HandMadeJournalsBesideAKilledInsert) {
  LORVANTA_REQUIRE_FIXTURES();
  enum Expect { Added, RefusedWhole, RefusedDamaged };
  struct Case {
    const char* what;
    std::function<int(const std::vector<std::string>&)> killAt;
    std::function<void(Bytes&)> damage;
    Expect expect;
  };
  auto beforeSeal = [](const std::vector<std::string>& log) { return operationOf(log, "write /dbQOR.mdb-journal", 1) + 2; };
  auto beforeDelete = [](const std::vector<std::string>& log) { return operationOf(log, "remove /dbQOR.mdb-journal"); };
  auto afterOnePage = [](const std::vector<std::string>& log) { return databaseWrite(log, 2); };
  auto flip = [](std::size_t at) { return [=](Bytes& j) { j.at(at) ^= 0x10; }; };
  const std::vector<Case> cases = {
      {"cut off in its records", beforeSeal, [](Bytes&) {}, Added},
      {"a record's checksum, the pages all written", beforeDelete, flip(1024 + 300), RefusedWhole},
      {"a record's checksum, one page written", afterOnePage, flip(1024 + 300), RefusedDamaged},
      {"100 bytes cut", afterOnePage, [](Bytes& j) { j.resize(j.size() - 100); }, RefusedDamaged},
      {"the last 4 KiB zeroed", afterOnePage, [](Bytes& j) { std::fill(j.end() - 4096, j.end(), 0); }, RefusedDamaged},
      {"a huge count", afterOnePage, [](Bytes& j) { putLe(j, 12, 524287, 4); resealHeader(j); }, RefusedDamaged},
      {"a page outside the file", afterOnePage,
       [](Bytes& j) {
         putLe(j, 1024, 99999, 4);
         const std::size_t record = 4 + kPage + 64 + 4;
         Bytes salt(j.begin() + 20, j.begin() + 24);
         putLe(j, 1024 + record - 4, crc32(&j[1024], record - 4, crc32(salt.data(), 4)), 4);
       },
       RefusedDamaged},
      {"the new length below the old", afterOnePage, [](Bytes& j) { putLe(j, 32, kPage, 8); resealHeader(j); },
       RefusedDamaged},
      {"a flipped byte in the header", afterOnePage, flip(25), RefusedDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetCopy copy("tblTabel-missing.mdb");
    const auto exportedBefore = testing::exportedRows(copy.database(), "tblTabel");
    const auto readerBefore = testing::readerRows(copy.database(), kPassword, "tblTabel");
    killedInsert(copy.database(), c.killAt);
    const std::filesystem::path journal = journalPathFor(copy.database());
    Bytes bytes = testing::readBytes(journal);
    ASSERT_FALSE(bytes.empty());
    c.damage(bytes);
    writeBytes(journal, bytes);
    const Bytes killed = testing::readBytes(copy.database());

    const auto first = testing::registrationMessages(copy.folder(), kPassword);
    if (c.expect == Added) {
      EXPECT_EQ(first, std::vector<std::string>{"Selesai"});
      EXPECT_TRUE(copy.leftovers().empty());
      expectOneNewRow(copy, exportedBefore, readerBefore);
      continue;
    }
    EXPECT_TRUE(mentions(first, "complete but damaged")) << first.front();
    EXPECT_TRUE(mentions(first, "saved as '" + shownSetAside(copy) + "'")) << first.front();
    EXPECT_TRUE(testing::readBytes(copy.database()) == killed) << "the file was written";
    EXPECT_TRUE(testing::readBytes(c.expect == RefusedWhole ? checkedWholeOf(copy) : std::filesystem::path(setAsideOf(copy))) == bytes);
    EXPECT_FALSE(std::filesystem::exists(journal));
    const auto second = testing::registrationMessages(copy.folder(), kPassword);
    if (c.expect == RefusedWhole) {
      EXPECT_TRUE(mentions(first, "passes its check, so the saved journal is no longer needed and may be deleted"))
          << first.front();
      EXPECT_TRUE(mentions(first, "renamed '" + copy.folder().string() + "/dbQOR.mdb-journal-checked-whole-"))
          << first.front();
      EXPECT_EQ(second, std::vector<std::string>{"Selesai"});
      expectOneNewRow(copy, exportedBefore, readerBefore);
    } else {
      for (const auto& run : {first, second}) {
        EXPECT_TRUE(mentions(run, "fails its check: ")) << run.front();
        EXPECT_TRUE(mentions(run, "Compact and Repair, or restore it from a backup")) << run.front();
      }
      EXPECT_TRUE(mentions(second, "kept as '" + shownSetAside(copy) + "'")) << second.front();
      EXPECT_TRUE(testing::readBytes(copy.database()) == killed) << "the file was written";
    }
  }
}

// A journal claiming 524,287 pages (a sparse file of 2 GiB) is refused on its
// counts: a few hundred bytes of it are read, the file is left as it is, and
// the run after the check adds the row.
TEST(AfterFault, AJournalClaimingHalfAMillionPagesIsRefusedUnread) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy copy("tblTabel-missing.mdb");
  const auto exportedBefore = testing::exportedRows(copy.database(), "tblTabel");
  const auto readerBefore = testing::readerRows(copy.database(), kPassword, "tblTabel");
  const Bytes original = testing::readBytes(copy.database());
  killedInsert(copy.database(), [](const std::vector<std::string>& log) { return operationOf(log, "remove /dbQOR.mdb-journal"); });
  const std::filesystem::path journal = journalPathFor(copy.database());
  Bytes head = testing::readBytes(journal);
  head.resize(1024);
  const std::uint64_t pages = 524287, recordsEnd = 1024 + pages * (4 + kPage + 64 + 4);
  putLe(head, 12, pages, 4);
  putLe(head, 16, 0, 4);
  putLe(head, 24, (pages + 1) * kPage, 8);
  putLe(head, 32, (pages + 1) * kPage, 8);
  resealHeader(head);
  // Its seal, as the writer makes it, at 512 and after the records.
  Bytes seal(32);
  std::copy_n("JRNLSEAL", 8, seal.begin());
  std::copy_n(head.begin() + 20, 4, seal.begin() + 8);
  std::copy_n(head.begin() + 60, 4, seal.begin() + 12);
  putLe(seal, 16, recordsEnd, 8);
  putLe(seal, 28, crc32(seal.data(), 28), 4);
  std::copy(seal.begin(), seal.end(), head.begin() + 512);
  {
    writeBytes(journal, head);
    int fd = ::open(journal.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, seal.data(), seal.size(), static_cast<off_t>(recordsEnd)), 32);
    ::close(fd);
  }
  const Bytes killed = testing::readBytes(copy.database());
  PosixFileSystem posix;
  FaultFileSystem reading(posix, Fault::None, 0);
  try {
    std::unique_ptr<Database> session = openForUpdate(reading, copy.database(), kPassword);
    ADD_FAILURE() << "opened";
  } catch (const JetError& e) {
    EXPECT_NE(std::string(e.what()).find("shorter than before the update"), std::string::npos) << e.what();
  }
  EXPECT_LT(reading.bytesRead(), killed.size() * 4) << "more than the check of the file was read";
  EXPECT_TRUE(testing::readBytes(copy.database()) == killed);
  EXPECT_FALSE(std::filesystem::exists(journal));
  std::filesystem::remove(setAsideOf(copy));
  EXPECT_EQ(testing::registrationMessages(copy.folder(), kPassword), std::vector<std::string>{"Selesai"});
  expectOneNewRow(copy, exportedBefore, readerBefore);
}

// `count` rows in one commit, as a program that knows nothing of our journal adds them.
void addRowsAsAnotherWriter(const std::filesystem::path& path, const std::u16string& tableName, int count) {
  auto db = Database::open(Pager::open(path, OpenMode::NewFile), kPassword);
  Table table = db->table(tableName);
  RowBatch batch(*db, table, kNow);
  const std::u16string chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < count; ++i) {
    const std::u16string code{chars[static_cast<std::size_t>(i / 36 % 10)], chars[static_cast<std::size_t>(i % 36)]};
    NewRow row = startRow(table);
    if (tableName == u"tblNegara") {
      assignText(table, row, u"KdNegara", code);
      assignText(table, row, u"NmNegara", u"Negara " + code);
    } else {
      row = tabelRow(table, u"07", u"9" + code);
    }
    batch.insert(row);
  }
  batch.commit();
}

// Killed after one or two of the commit's page writes, then another writer
// adds 300 rows to tblTabel and 300 to tblNegara: the journal no longer fits
// the file and is set aside, and from then on every run checks the whole
// file before writing and refuses while it is damaged; the other writer's
// rows stay.
TEST(AfterFault, AfterAJournalIsSetAsideNoRunWritesIntoDamage) {
  LORVANTA_REQUIRE_FIXTURES();
  for (int written : {1, 2}) {
    SCOPED_TRACE(std::to_string(written) + " pages written");
    TargetCopy copy("tblTabel-missing.mdb");
    const std::size_t countriesBefore = testing::exportedRows(copy.database(), "tblNegara").size();
    const std::size_t sevensBefore = testing::exportedRowsHolding(copy.database(), "tblTabel", "\"07\"");
    killedInsert(copy.database(), [&](const std::vector<std::string>& log) { return databaseWrite(log, written + 1); });
    // Where the half-written commit left tblTabel's index pointing nowhere,
    // this engine as the other writer refuses to write there.
    std::size_t tabelRowsAdded = 300;
    try {
      addRowsAsAnotherWriter(copy.database(), u"tblTabel", 300);
    } catch (const JetError&) {
      tabelRowsAdded = 0;
    }
    addRowsAsAnotherWriter(copy.database(), u"tblNegara", 300);
    const Bytes changed = testing::readBytes(copy.database());
    const auto first = testing::registrationMessages(copy.folder(), kPassword);
    EXPECT_TRUE(mentions(first, "changed after an update of it was interrupted")) << first.front();
    for (int run = 0; run < 2; ++run) {
      const auto messages = run == 0 ? first : testing::registrationMessages(copy.folder(), kPassword);
      EXPECT_TRUE(mentions(messages, "fails its check: ")) << messages.front();
      EXPECT_TRUE(mentions(messages, "Compact and Repair")) << messages.front();
      EXPECT_TRUE(testing::readBytes(copy.database()) == changed) << "the file was written";
    }
    EXPECT_EQ(testing::exportedRows(copy.database(), "tblNegara").size(), countriesBefore + 300);
    EXPECT_EQ(testing::exportedRowsHolding(copy.database(), "tblTabel", "\"07\""), sevensBefore + tabelRowsAdded);
  }
}

// `jetdb verify` on a file an insert was killed in, one page of it written:
// where the file may not be written, nothing is read and the journal is
// named; where it may, the journal is applied first and the file as it was
// before the insert is what is checked.
TEST(AfterFault, JetdbVerifyJudgesTheJournalBeforeItReads) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy copy("tblTabel-missing.mdb");
  const Bytes original = testing::readBytes(copy.database());
  const std::filesystem::path journal = journalPathFor(copy.database());
  killedInsert(copy.database(), [](const std::vector<std::string>& log) { return databaseWrite(log, 2); });
  const Bytes torn = testing::readBytes(copy.database());
  ASSERT_TRUE(torn != original);
  ASSERT_TRUE(std::filesystem::exists(journal));
  const std::string verify = "JETDB_PASSWORD=CopperLeafStorm " + testing::quoted(LORVANTA_JETDB) + " " +
                             testing::quoted(copy.database()) + " verify";

  ::chmod(copy.database().c_str(), 0444);
  const testing::CommandResult readOnly = testing::runCommand(verify);
  EXPECT_EQ(readOnly.status, 1) << readOnly.out;
  EXPECT_NE(readOnly.out.find("'" + journal.string() + "' is beside it"), std::string::npos) << readOnly.out;
  EXPECT_EQ(readOnly.out.find("rows checked"), std::string::npos) << readOnly.out;
  EXPECT_TRUE(testing::readBytes(copy.database()) == torn);
  EXPECT_TRUE(std::filesystem::exists(journal));

  ::chmod(copy.database().c_str(), 0644);
  const testing::CommandResult writable = testing::runCommand(verify);
  EXPECT_EQ(writable.status, 0) << writable.out;
  EXPECT_NE(writable.out.find("'" + journal.string() + "' held an interrupted update; it was undone"),
            std::string::npos)
      << writable.out;
  EXPECT_NE(writable.out.find("ok, "), std::string::npos) << writable.out;
  EXPECT_TRUE(testing::readBytes(copy.database()) == original);
  EXPECT_TRUE(copy.leftovers().empty());
}

// The journal's name swapped for a link to another file once it is created:
// the journal is written through the descriptor of the create, so nothing
// reaches that file, and the insert completes. A link there before the run
// is refused and left as it is.
TEST(AfterFault, AJournalNameThatBecomesALinkLeadsNowhere) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy copy("tblTabel-missing.mdb");
  const auto exportedBefore = testing::exportedRows(copy.database(), "tblTabel");
  const auto readerBefore = testing::readerRows(copy.database(), kPassword, "tblTabel");
  const std::filesystem::path victim = copy.folder() / "victim.txt", journal = journalPathFor(copy.database());
  writeBytes(victim, Bytes(100, 'v'));
  PosixFileSystem posix;
  FaultFileSystem swapping(posix, Fault::None, 0);
  int swaps = 0;
  swapping.afterCreate = [&](const std::filesystem::path& path) {
    if (path != journal) return;
    std::filesystem::remove(path);
    std::filesystem::create_symlink(victim, path);
    ++swaps;
  };
  EXPECT_NO_THROW(insertThrough(swapping, copy.database()));
  EXPECT_EQ(swaps, 1);
  EXPECT_EQ(testing::readBytes(victim), Bytes(100, 'v'));
  EXPECT_EQ(copy.leftovers(), std::vector<std::string>{"victim.txt"});
  expectOneNewRow(copy, exportedBefore, readerBefore);

  TargetCopy linked("tblTabel-missing.mdb");
  const Bytes original = testing::readBytes(linked.database());
  std::filesystem::create_symlink(victim, journalPathFor(linked.database()));
  EXPECT_TRUE(mentions(testing::registrationMessages(linked.folder(), kPassword), "is not an ordinary file"));
  EXPECT_TRUE(std::filesystem::is_symlink(journalPathFor(linked.database())));
  EXPECT_EQ(testing::readBytes(victim), Bytes(100, 'v'));
  EXPECT_TRUE(testing::readBytes(linked.database()) == original);
}

// The journal (old rows' text) and the lock file are no more readable than
// the database, and in its group where the process may give it.
TEST(AfterFault, JournalAndLockFileTakeTheDatabasesModeAndGroup) {
  LORVANTA_REQUIRE_FIXTURES();
  const bool root = ::geteuid() == 0;
  for (mode_t mode : {mode_t{0600}, mode_t{0640}}) {
    SCOPED_TRACE(mode);
    TargetCopy copy("tblTabel-missing.mdb");
    ASSERT_EQ(::chmod(copy.database().c_str(), mode), 0);
    const gid_t group = root ? 65534 : ::getegid();
    ASSERT_EQ(::chown(copy.database().c_str(), static_cast<uid_t>(-1), group), 0);
    struct stat journal {}, lock {};
    PosixFileSystem posix;
    FaultFileSystem watching(posix, Fault::None, 0);
    watching.afterCreate = [&](const std::filesystem::path& path) { ::stat(path.c_str(), &journal); };
    {
      std::unique_ptr<Database> session = openForUpdate(watching, copy.database(), kPassword);
      ASSERT_EQ(::stat((copy.folder() / "dbQOR.ldb").c_str(), &lock), 0);
      Table table = session->table(u"tblTabel");
      insertRow(*session, table, registrationRow(table), kNow);
    }
    EXPECT_TRUE(copy.leftovers().empty());
    // A journal left by a kill, and set aside once damaged, keeps them.
    struct stat left {}, kept {};
    TargetCopy killed("tblTabel-missing.mdb");
    ASSERT_EQ(::chmod(killed.database().c_str(), mode), 0);
    ASSERT_EQ(::chown(killed.database().c_str(), static_cast<uid_t>(-1), group), 0);
    killedInsert(killed.database(), [](const std::vector<std::string>& log) { return databaseWrite(log, 1); });
    const std::filesystem::path leftJournal = journalPathFor(killed.database());
    ASSERT_EQ(::stat(leftJournal.c_str(), &left), 0);
    Bytes bytes = testing::readBytes(leftJournal);
    bytes.at(2000) ^= 1;
    writeBytes(leftJournal, bytes);
    testing::registrationMessages(killed.folder(), kPassword);
    ASSERT_EQ(::stat(checkedWholeOf(killed).c_str(), &kept), 0);
    for (const struct stat* st : {&journal, &lock, &left, &kept}) {
      EXPECT_EQ(st->st_mode & 07777, mode);
      EXPECT_EQ(st->st_gid, group);
    }
  }
}

// dbQOR.mdb a link to a file elsewhere: its journal and lock file are beside
// the file, so a run through the link and one on the file itself exclude each
// other and the one recovers what the other left.
TEST(AfterFault, EveryPathToTheFileSharesOneJournalAndOneLock) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy real("tblTabel-missing.mdb");
  TargetCopy viaLink("tblTabel-missing.mdb");
  std::filesystem::remove(viaLink.database());
  std::filesystem::create_symlink(real.database(), viaLink.database());
  const Bytes original = testing::readBytes(real.database());
  const auto exportedBefore = testing::exportedRows(real.database(), "tblTabel");
  const auto readerBefore = testing::readerRows(real.database(), kPassword, "tblTabel");
  {
    std::unique_ptr<Database> session = openForUpdate(viaLink.database(), kPassword);
    EXPECT_EQ(session->pager().name().host, real.database());
    EXPECT_TRUE(std::filesystem::exists(real.folder() / "dbQOR.ldb"));
    EXPECT_FALSE(std::filesystem::exists(viaLink.folder() / "dbQOR.ldb"));
    try {
      std::unique_ptr<Database> second = openForUpdate(real.database(), kPassword);
      ADD_FAILURE() << "both opened";
    } catch (const JetError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Busy) << e.what();
    }
  }
  killedInsert(viaLink.database(),
               [](const std::vector<std::string>& log) { return databaseWrite(log, 2); });
  EXPECT_TRUE(std::filesystem::exists(journalPathFor(real.database())));
  EXPECT_FALSE(std::filesystem::exists(journalPathFor(viaLink.database())));
  { std::unique_ptr<Database> session = openForUpdate(real.database(), kPassword); }
  EXPECT_TRUE(testing::readBytes(real.database()) == original);
  EXPECT_EQ(testing::registrationMessages(viaLink.folder(), kPassword), std::vector<std::string>{"Selesai"});
  EXPECT_TRUE(real.leftovers().empty());
  expectOneNewRow(real, exportedBefore, readerBefore);
}

// A .ldb that is not an ordinary file is refused and left where it is.
TEST(AfterFault, ALockFileThatIsNoFileIsRefusedAndKept) {
  LORVANTA_REQUIRE_FIXTURES();
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& ldb, const std::filesystem::path& victim)> make;
    const char* says;
  };
  const Case cases[] = {
      {"a pipe", [](const auto& ldb, const auto&) { ASSERT_EQ(::mkfifo(ldb.c_str(), 0644), 0); }, "not an ordinary file"},
      {"a link to a file", [](const auto& ldb, const auto& victim) { std::filesystem::create_symlink(victim, ldb); },
       "symbolic link"},
      {"a link to /dev/zero", [](const auto& ldb, const auto&) { std::filesystem::create_symlink("/dev/zero", ldb); },
       "symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetCopy copy("tblTabel-missing.mdb");
    const Bytes original = testing::readBytes(copy.database());
    const std::filesystem::path ldb = copy.folder() / "dbQOR.ldb", victim = copy.folder() / "victim.txt";
    writeBytes(victim, Bytes(10, 'v'));
    c.make(ldb, victim);
    const auto messages = testing::registrationMessages(copy.folder(), kPassword);
    EXPECT_TRUE(mentions(messages, c.says)) << messages.front();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(ldb)));
    EXPECT_EQ(testing::readBytes(victim), Bytes(10, 'v'));
    EXPECT_TRUE(testing::readBytes(copy.database()) == original);
  }
}

// A failed journal write names the journal, not the database; a failed
// folder sync after the commit says the row is in but may not survive a
// power cut.
TEST(AfterFault, MessagesSayWhatFailed) {
  LORVANTA_REQUIRE_FIXTURES();
  const auto log = insertOperations(testing::fixturesDir() / "tblTabel-missing.mdb");
  {
    TargetCopy copy("tblTabel-missing.mdb");
    const Bytes original = testing::readBytes(copy.database());
    PosixFileSystem posix;
    FaultFileSystem fs(posix, Fault::Fail, operationOf(log, "write /dbQOR.mdb-journal", 2));
    try {
      insertThrough(fs, copy.database());
      ADD_FAILURE() << "no error";
    } catch (const JetError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("The journal '" + journalPathFor(copy.database()).string() + "' could not be written"),
                std::string::npos)
          << what;
      EXPECT_NE(what.find("Nothing was written to the database."), std::string::npos) << what;
    }
    EXPECT_TRUE(testing::readBytes(copy.database()) == original);
    EXPECT_TRUE(copy.leftovers().empty());
  }
  {
    TargetCopy copy("tblTabel-missing.mdb");
    const auto exportedBefore = testing::exportedRows(copy.database(), "tblTabel");
    const auto readerBefore = testing::readerRows(copy.database(), kPassword, "tblTabel");
    ASSERT_EQ(log.back(), "syncdir ");  // the folder, after the journal is deleted
    PosixFileSystem posix;
    FaultFileSystem fs(posix, Fault::Fail, static_cast<int>(log.size()));
    try {
      insertThrough(fs, copy.database());
      ADD_FAILURE() << "no error";
    } catch (const JetError& e) {
      const std::string what = e.what();
      EXPECT_TRUE(what.starts_with("The row is in the database, but the change may not survive a power cut: "))
          << what;
      EXPECT_EQ(what.find("survive a power cut", what.find("survive a power cut") + 1), std::string::npos)
          << "said twice: " << what;
    }
    expectOneNewRow(copy, exportedBefore, readerBefore);
  }
}

}  // namespace
}  // namespace lorvanta::jet

// Recovery on real files: an insert killed after its pages reached the disk
// (its journal still beside the file), then someone else's change, then the
// next open. The open rolls back only a file the commit left; a file changed
// since is refused, left byte for byte, and the journal kept aside.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "jet/testing/fault_file_system.h"
#include "insert_support.h"
#include "jet/base/error.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/open_for_update.h"
#include "jet/page/journal.h"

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

std::u16string fromUtf16Digits(int n) {
  std::u16string s;
  for (char c : std::to_string(n)) s.push_back(static_cast<char16_t>(c));
  return s;
}

// Our row 06/455 and `filler` rows more in one commit, through `fs`.
void insertThrough(FileSystem& fs, const std::filesystem::path& path, int filler) {
  std::unique_ptr<Database> session = openForUpdate(fs, path, kPassword);
  Table table = session->table(u"tblTabel");
  RowBatch batch(*session, table, kNow);
  batch.insert(registrationRow(table));
  for (int i = 0; i < filler; ++i) batch.insert(tabelRow(table, u"99", fromUtf16Digits(i)));
  batch.commit();
}

// The insert stopped just before its journal was deleted: every page written
// and synced, the journal still there.
void interruptedInsert(const std::filesystem::path& path, int filler = 0) {
  PosixFileSystem posix;
  int operations = 0;
  {
    TargetCopy scratch("tblTabel-missing.mdb");
    std::filesystem::copy_file(path, scratch.database(), std::filesystem::copy_options::overwrite_existing);
    FaultFileSystem counting(posix, Fault::None, 0);
    insertThrough(counting, scratch.database(), filler);
    operations = counting.operations();
  }
  FaultFileSystem fs(posix, Fault::Crash, operations - 1);  // the last two: delete, folder sync
  try {
    insertThrough(fs, path, filler);
    ADD_FAILURE() << "the insert was not interrupted";
  } catch (const JetError&) {
  }
  ASSERT_TRUE(std::filesystem::exists(journalPathFor(path)));
}

void insertAsAnotherWriter(const std::filesystem::path& path, const std::u16string& tableName,
                           const std::u16string& key = u"777") {
  auto db = Database::open(Pager::open(path, OpenMode::NewFile), kPassword);
  Table table = db->table(tableName);
  NewRow row = startRow(table);
  if (tableName == u"tblNegara") {
    assignText(table, row, u"KdNegara", key.substr(0, 2));
    assignText(table, row, u"NmNegara", u"Zedland");
  } else {
    row = tabelRow(table, u"07", key);
  }
  insertRow(*db, table, row, kNow);
}

// `count` rows into tblNegara in one commit, as another program would add them.
void addCountriesAsAnotherWriter(const std::filesystem::path& path, int count) {
  const std::u16string chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto db = Database::open(Pager::open(path, OpenMode::NewFile), kPassword);
  Table table = db->table(u"tblNegara");
  RowBatch batch(*db, table, kNow);
  for (int i = 0; i < count; ++i) {
    NewRow row = startRow(table);
    assignText(table, row, u"KdNegara", std::u16string{chars[static_cast<std::size_t>(i / 36 % 10)], chars[static_cast<std::size_t>(i % 36)]});
    assignText(table, row, u"NmNegara", u"Negara " + fromUtf16Digits(i));
    batch.insert(row);
  }
  batch.commit();
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Recovery, InterruptedInsertWithNothingChangedSinceIsRolledBack) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy copy("tblTabel-missing.mdb");
  const Bytes original = testing::readBytes(copy.database());
  interruptedInsert(copy.database());
  ASSERT_NE(testing::readBytes(copy.database()), original);
  { std::unique_ptr<Database> session = openForUpdate(copy.database(), kPassword); }
  EXPECT_EQ(testing::readBytes(copy.database()), original);
  EXPECT_TRUE(copy.leftovers().empty());
}

// A change to pages the commit never wrote survives the rollback, which
// writes only the commit's own pages and cuts only what it appended.
TEST(Recovery, AChangeOnlyToPagesTheCommitDidNotWriteIsKept) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy copy("tblTabel-missing.mdb");
  interruptedInsert(copy.database());
  insertAsAnotherWriter(copy.database(), u"tblNegara", u"ZZ");
  { std::unique_ptr<Database> session = openForUpdate(copy.database(), kPassword); }
  EXPECT_EQ(testing::exportedRowsHolding(copy.database(), "tblNegara", "Zedland"), 1u);
  EXPECT_EQ(testing::exportedRowsHolding(copy.database(), "tblTabel", "\"455\""), 0u);
  testing::expectFileChecksPass(copy.database(), kPassword);
}

TEST(Recovery, FileChangedSinceIsRefusedLeftAsItIsAndItsJournalKept) {
  LORVANTA_REQUIRE_FIXTURES();
  struct Case {
    const char* what;
    int filler;  // rows more in the interrupted commit (enough to need a new data page)
    std::function<void(const std::filesystem::path&, const Bytes& before)> change;
    const char* mentions;
  };
  const Case cases[] = {
      {"another writer added a row to the same table", 0,
       [](const std::filesystem::path& db, const Bytes&) { insertAsAnotherWriter(db, u"tblTabel", u"778"); },
       "holds neither"},
      {"another table took a page: its data page and the global usage map rewritten", 150,
       [](const std::filesystem::path& db, const Bytes&) {
         Bytes bytes = testing::readBytes(db);
         bytes[1 * kPage + kPage - 1] ^= 0x01;   // the global map's last byte
         bytes[27 * kPage + 600] ^= 0x01;        // tblNegara's data page
         writeBytes(db, bytes);
       },
       "page 1 holds neither"},
      {"another writer lengthened the file", 0,
       [](const std::filesystem::path& db, const Bytes&) {
         Bytes bytes = testing::readBytes(db);
         bytes.resize(bytes.size() + kPage, 0x11);
         writeBytes(db, bytes);
       },
       "longer"},
      {"another writer added 300 rows to another table", 0,
       [](const std::filesystem::path& db, const Bytes&) { addCountriesAsAnotherWriter(db, 300); }, "longer"},
      {"a bigger database restored under the same name", 0,
       [](const std::filesystem::path& db, const Bytes&) {
         writeBytes(db, testing::readBytes(testing::fixturesDir() / "big-multilevel.mdb"));
       },
       "longer"},
      {"the file replaced by an older copy", 0,
       [](const std::filesystem::path& db, const Bytes& before) { writeBytes(db, before); }, "holds neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetCopy copy("tblTabel-missing.mdb");
    // The older copy: the file before a first, finished change.
    const Bytes before = testing::readBytes(copy.database());
    insertAsAnotherWriter(copy.database(), u"tblTabel");
    interruptedInsert(copy.database(), c.filler);
    const Bytes journal = testing::readBytes(journalPathFor(copy.database()));
    c.change(copy.database(), before);
    const Bytes changed = testing::readBytes(copy.database());
    try {
      std::unique_ptr<Database> session = openForUpdate(copy.database(), kPassword);
      ADD_FAILURE() << "opened";
    } catch (const JetError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("The database was changed after an update of it was interrupted"), std::string::npos)
          << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      EXPECT_NE(what.find(copy.database().string() + "-journal-not-applied'"), std::string::npos) << what;
    }
    EXPECT_TRUE(testing::readBytes(copy.database()) == changed) << "the file was written";
    EXPECT_FALSE(std::filesystem::exists(journalPathFor(copy.database())));
    // Set aside, and renamed once the check found the file whole.
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(copy.folder())) {
      if (entry.path().filename().string().starts_with("dbQOR.mdb-journal-")) kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(testing::readBytes(kept.front()) == journal);
  }
}

// A file that cannot be written (read-only mount, immutable, no permission)
// with a journal beside it holds half an update: it is not read at all.
TEST(Recovery, ReadOnlyFileWithAJournalBesideItIsNotRead) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy copy("tblTabel-missing.mdb");
  interruptedInsert(copy.database());
  ::chmod(copy.folder().c_str(), 0755);
  ::chmod(copy.database().c_str(), 0444);
  ::chmod(journalPathFor(copy.database()).c_str(), 0444);
  const Bytes halfWritten = testing::readBytes(copy.database());
  pid_t child = ::fork();
  if (child == 0) {
    // Root writes any file; as another user the permission bits hold.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    try {
      std::unique_ptr<Database> session = openForUpdate(copy.database(), kPassword);
      ::_exit(1);
    } catch (const JetError& e) {
      const std::string what = e.what();
      ::_exit(what.find("must be finished by opening the database where the file can be written") !=
                      std::string::npos
                  ? 0
                  : 2);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_TRUE(testing::readBytes(copy.database()) == halfWritten);
  EXPECT_TRUE(std::filesystem::exists(journalPathFor(copy.database())));
}

// Something that is not a file under the journal's name (a pipe would block
// an open for reading) is refused at once, the database untouched.
TEST(Recovery, APipeOrFolderNamedLikeTheJournalIsRefusedWithoutWaiting) {
  LORVANTA_REQUIRE_FIXTURES();
  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "folder");
    TargetCopy copy("tblTabel-missing.mdb");
    const Bytes original = testing::readBytes(copy.database());
    const std::filesystem::path journal = journalPathFor(copy.database());
    ASSERT_EQ(pipe ? ::mkfifo(journal.c_str(), 0644) : ::mkdir(journal.c_str(), 0755), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::alarm(10);
      try {
        std::unique_ptr<Database> session = openForUpdate(copy.database(), kPassword);
        ::_exit(1);
      } catch (const JetError& e) {
        ::_exit(std::string(e.what()).find("is not an ordinary file") != std::string::npos ? 0 : 2);
      }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_TRUE(testing::readBytes(copy.database()) == original);
  }
}

}  // namespace
}  // namespace lorvanta::jet

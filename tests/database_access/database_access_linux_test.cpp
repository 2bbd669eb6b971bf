// The Linux database access end to end on the fixtures: open, query, EOF,
// and the failures the registration shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>

#include "common/utf16.h"
#include "database_access/connection_string.h"
#include "database_access/database_access.h"
#include "fixtures.h"
#include "jet/page/file_lock.h"
#include "jet/page/journal.h"

namespace lorvanta {
namespace {

using jet::testing::fixturesDir;

const std::u16string kQuery = u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'";

// A folder holding "dbQOR.mdb", a copy of a fixture, as the program finds it:
// opening takes the database's lock, which tests running at once on the shared
// file would contend for.
class TargetFolder {
 public:
  explicit TargetFolder(const std::string& fixture) {
    dir_ = std::filesystem::temp_directory_path() /
           ("lorvanta-jet-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(fixturesDir() / fixture, dir_ / "dbQOR.mdb");
    std::filesystem::permissions(dir_ / "dbQOR.mdb", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  ~TargetFolder() { std::filesystem::remove_all(dir_); }
  std::u16string path() const { return fromUtf8(dir_.string()); }
  std::u16string file() const { return fromUtf8((dir_ / "dbQOR.mdb").string()); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
};

struct Outcome {
  std::string failedAt;  // "", "open", "query", "addNew" (AddNew only starts a row in memory)
  std::u16string description;
  bool eof = false;
};

Outcome run(const std::u16string& connectionString) {
  auto access = makePlatformDatabaseAccess();
  Outcome outcome;
  std::string step = "open";
  try {
    auto connection = access->createConnection();
    connection->setConnectionString(connectionString);
    connection->open();
    step = "query";
    auto recordset = access->createRecordset();
    recordset->open(kQuery, *connection, adOpenKeyset, adLockOptimistic, adOptionUnspecified);
    outcome.eof = recordset->eof();
    if (outcome.eof) {
      step = "addNew";
      recordset->addNew();
    }
  } catch (const DatabaseError& e) {
    outcome.failedAt = step;
    outcome.description = e.description();
  }
  return outcome;
}

TEST(DatabaseAccessLinux, FixturesGiveTheirOutcomes) {
  LORVANTA_REQUIRE_FIXTURES();
  struct Case {
    const char* fixture;
    std::u16string password;
    const char* failedAt;
    bool eof;
    const char* mentions;
  };
  const Case cases[] = {
      {"tblTabel-missing.mdb", u"CopperLeafStorm", "", true, ""},
      {"tblTabel-present.mdb", u"CopperLeafStorm", "", false, ""},
      {"tblTabel-duplicates.mdb", u"CopperLeafStorm", "", false, ""},
      {"big-multilevel.mdb", u"CopperLeafStorm", "", true, ""},
      {"tblTabel-no-singkat.mdb", u"CopperLeafStorm", "", true, ""},
      {"no-tblTabel.mdb", u"CopperLeafStorm", "query", false, "'tblTabel' does not exist"},
      {"wrong-password.mdb", u"CopperLeafStorm", "open", false, "Not a valid password."},
      {"wrong-password.mdb", u"SomethingElse", "", true, ""},
      {"no-password.mdb", u"CopperLeafStorm", "", true, ""},
      {"access/V2000_with-password.mdb", u"CopperLeafStorm", "open", false, "Not a valid password."},
      {"access/V2000_with-password.mdb", u"password", "query", false, "does not exist"},
      {"access/V2000_no-password.mdb", u"CopperLeafStorm", "query", false, "does not exist"},
      {"access/compIndexTestV2000.mdb", u"CopperLeafStorm", "query", false, "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    TargetFolder folder(c.fixture);
    Outcome o = run(buildConnectionString(folder.path(), c.password));
    EXPECT_EQ(o.failedAt, c.failedAt) << toUtf8(o.description);
    EXPECT_EQ(o.eof, c.eof);
    EXPECT_NE(toUtf8(o.description).find(c.mentions), std::string::npos) << toUtf8(o.description);
    EXPECT_EQ(o.description.find(c.password), std::u16string::npos) << "the password is never shown";
  }
}

TEST(DatabaseAccessLinux, ConnectionStringIsReadAsTheProviderReadsIt) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetFolder folder("tblTabel-present.mdb");
  const std::u16string file = folder.file();
  struct Case {
    std::u16string connectionString;
    const char* failedAt;
    const char* mentions;
  };
  const Case cases[] = {
      {u"provider=MICROSOFT.JET.OLEDB.4.0;data source=" + file + u";jet oledb:database password=CopperLeafStorm;",
       "", ""},
      {u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + file + u";", "open", "Provider cannot be found"},
      {u"Data Source=" + file + u";", "open", "Provider cannot be found"},
      {u"Provider=Microsoft.Jet.OLEDB.4.0;", "open", "no Data Source"},
      {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + u".missing;", "open", "Could not find file"},
      {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + u";Jet OLEDB:Database Password=x;", "open",
       "Not a valid password."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.connectionString));
    Outcome o = run(c.connectionString);
    EXPECT_EQ(o.failedAt, c.failedAt) << toUtf8(o.description);
    EXPECT_NE(toUtf8(o.description).find(c.mentions), std::string::npos) << toUtf8(o.description);
  }
}

TEST(DatabaseAccessLinux, RecordsetRefusesOtherCursorsLocksAndClosedConnections) {
  LORVANTA_REQUIRE_FIXTURES();
  auto access = makePlatformDatabaseAccess();
  auto connection = access->createConnection();
  auto recordset = access->createRecordset();
  EXPECT_THROW(recordset->open(kQuery, *connection, adOpenKeyset, adLockOptimistic, -1), DatabaseError);
  EXPECT_THROW(recordset->eof(), DatabaseError);
  connection->setConnectionString(buildConnectionString(
      fromUtf8((fixturesDir()).string()) + u"/..", u"CopperLeafStorm"));
  EXPECT_THROW(connection->open(), DatabaseError);  // no dbQOR.mdb there

  TargetFolder folder("tblTabel-present.mdb");
  auto open = access->createConnection();
  open->setConnectionString(buildConnectionString(folder.path(), u"CopperLeafStorm"));
  open->open();
  EXPECT_THROW(open->open(), DatabaseError);
  EXPECT_THROW(recordset->open(kQuery, *open, 0, adLockOptimistic, -1), DatabaseError);
  EXPECT_THROW(recordset->open(kQuery, *open, adOpenKeyset, 1, -1), DatabaseError);
  EXPECT_THROW(recordset->open(u"DELETE FROM tblTabel", *open, adOpenKeyset, adLockOptimistic, -1),
               DatabaseError);
  recordset->open(kQuery, *open, adOpenKeyset, adLockOptimistic, -1);
  EXPECT_FALSE(recordset->eof());
}

// A Wine prefix whose C:\Tarvosel\QOR54 holds a copy of a fixture as dbQOR.mdb.
class WinePrefixFolder {
 public:
  explicit WinePrefixFolder(const std::string& fixture) {
    prefix_ = std::filesystem::temp_directory_path() / ("lorvanta-wine-" + std::to_string(::getpid()));
    std::filesystem::remove_all(prefix_);
    std::filesystem::create_directories(folder());
    std::filesystem::create_directories(prefix_ / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    std::filesystem::copy_file(fixturesDir() / fixture, database());
    std::filesystem::permissions(database(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    setenv("WINEPREFIX", prefix_.c_str(), 1);
  }
  ~WinePrefixFolder() {
    unsetenv("WINEPREFIX");
    std::filesystem::remove_all(prefix_);
  }
  std::filesystem::path folder() const { return prefix_ / "drive_c" / "Tarvosel" / "QOR54"; }
  std::filesystem::path database() const { return folder() / "dbQOR.mdb"; }

 private:
  std::filesystem::path prefix_;
};

// Messages that name the database's folder or a file in it show it as the
// user gave it (C:\...), never the host path behind it, nor the password.
TEST(DatabaseAccessLinux, MessagesNameTheFolderAsTheUserGaveIt) {
  LORVANTA_REQUIRE_FIXTURES();
  const std::u16string folder = u"C:\\Tarvosel\\QOR54";
  const std::u16string password = u"CopperLeafStorm";
  struct Case {
    const char* what;
    std::function<std::function<void()>(const WinePrefixFolder&)> arrange;  // returns the clean-up
    std::u16string mentions;
  };
  const Case cases[] = {
      {"the database held by another handle",
       [](const WinePrefixFolder& p) {
         auto lock = std::make_shared<jet::FileLock>(p.database());
         return std::function<void()>([lock] {});
       },
       u"'C:\\Tarvosel\\QOR54\\dbQOR.mdb' is locked"},
      {"a user byte held in Jet's lock file",
       [](const WinePrefixFolder& p) {
         const std::filesystem::path ldb = p.folder() / "dbQOR.ldb";
         int fd = ::open(ldb.c_str(), O_RDWR | O_CREAT, 0644);
         struct flock byte {};
         byte.l_type = F_WRLCK;
         byte.l_whence = SEEK_SET;
         byte.l_start = static_cast<off_t>(jet::kJetFirstUserLock);
         byte.l_len = 1;
         EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &byte), 0);
         return std::function<void()>([fd] { ::close(fd); });
       },
       u"'C:\\Tarvosel\\QOR54\\dbQOR.ldb' shows another user"},
      {"a journal that does not belong to the file",
       [](const WinePrefixFolder& p) {
         std::ofstream(jet::journalPathFor(p.database()), std::ios::binary) << "JETJRNL1 left by an earlier version";
         return std::function<void()>([] {});
       },
       u"saved as 'C:\\Tarvosel\\QOR54\\dbQOR.mdb-journal-not-applied'"},
      {"a folder under the journal's name",
       [](const WinePrefixFolder& p) {
         std::filesystem::create_directory(jet::journalPathFor(p.database()));
         return std::function<void()>([] {});
       },
       u"'C:\\Tarvosel\\QOR54\\dbQOR.mdb-journal' is not an ordinary file"},
      {"damage after a journal was set aside",
       [](const WinePrefixFolder& p) {
         std::ofstream(p.database().string() + "-journal-not-applied", std::ios::binary) << "JETJRNL1";
         std::fstream file(p.database(), std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(2 * 4096);
         file << std::string(3 * 4096, '\xA5');
         return std::function<void()>([] {});
       },
       u"kept as 'C:\\Tarvosel\\QOR54\\dbQOR.mdb-journal-not-applied'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WinePrefixFolder prefix("tblTabel-missing.mdb");
    std::function<void()> cleanUp = c.arrange(prefix);
    Outcome o = run(buildConnectionString(folder, password));
    cleanUp();
    EXPECT_EQ(o.failedAt, "open") << toUtf8(o.description);
    EXPECT_NE(o.description.find(c.mentions), std::u16string::npos) << toUtf8(o.description);
    EXPECT_EQ(toUtf8(o.description).find(prefix.folder().string()), std::string::npos) << toUtf8(o.description);
    EXPECT_EQ(o.description.find(password), std::u16string::npos);
  }
}

// Without the prefix, or without its drive, the search never reached the
// application's folder: the message says where it looked.
TEST(DatabaseAccessLinux, MissingPrefixOrDriveIsNamed) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("lorvanta-prefixless-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  fs::create_directories(root / "driveless" / "dosdevices");
  fs::create_directories(root / "whole" / "drive_c");
  fs::create_directories(root / "whole" / "dosdevices");
  fs::create_directory_symlink("../drive_c", root / "whole" / "dosdevices" / "c:");
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string r = root.string();
  const std::string notFound = "Could not find file 'C:\\Tarvosel\\QOR54\\dbQOR.mdb'.";
  const struct {
    const char* winePrefix;  // nullptr: unset
    std::u16string folder;
    std::string message;
  } cases[] = {
      {nullptr, u"C:\\Tarvosel\\QOR54",
       notFound + " There is no Wine prefix at " + r + "/home/.wine (WINEPREFIX is not set); the folder searched was " +
           r + "/home/.wine/dosdevices/c:/Tarvosel/QOR54."},
      {"absent", u"C:\\Tarvosel\\QOR54",
       notFound + " There is no Wine prefix at " + r + "/absent (WINEPREFIX); the folder searched was " + r +
           "/absent/dosdevices/c:/Tarvosel/QOR54."},
      {"driveless", u"c:\\Tarvosel\\QOR54",
       "Could not find file 'c:\\Tarvosel\\QOR54\\dbQOR.mdb'. The Wine prefix " + r + "/driveless has no drive C: (" + r +
           "/driveless/dosdevices/c: is missing); the folder searched was " + r +
           "/driveless/dosdevices/c:/Tarvosel/QOR54."},
      {"whole", u"C:\\Tarvosel\\QOR54", notFound},
      {"absent", fromUtf8(r + "/absent/QOR54"), "Could not find file '" + r + "/absent/QOR54/dbQOR.mdb'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.winePrefix) setenv("WINEPREFIX", (r + "/" + c.winePrefix).c_str(), 1);
    else unsetenv("WINEPREFIX");
    setenv("HOME", (r + "/home").c_str(), 1);
    const Outcome o = run(buildConnectionString(c.folder, u"CopperLeafStorm"));
    EXPECT_EQ(o.failedAt, "open");
    EXPECT_EQ(toUtf8(o.description), c.message);
  }
  unsetenv("WINEPREFIX");
  setenv("HOME", saved_home.c_str(), 1);
  fs::remove_all(root);
}

}  // namespace
}  // namespace lorvanta

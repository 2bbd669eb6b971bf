// Every message that names a file names it as the caller showed the
// database (here a Windows path, as the user typed it): the journal, its
// saved copy and Jet's lock file beside it in that folder, never the host
// path the engine opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "insert_support.h"
#include "jet/base/error.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/row_insert.h"
#include "jet/page/file_lock.h"
#include "jet/page/journal.h"

namespace lorvanta::jet {
namespace {

using testing::TargetCopy;

const std::u16string kPassword = u"CopperLeafStorm";
// A Windows path has nothing in common with the temporary folder the test really uses, so a host
// path slipping into a message can be told from the typed one.
const std::string kTyped = "C:\\Tarvosel\\QOR54\\dbQOR.mdb";

// The host's files as they are, except that none may be written (a
// read-only mount, say; as root the permission bits would not hold).
class ReadOnlyFileSystem final : public FileSystem {
 public:
  std::unique_ptr<RandomAccessFile> create(const FileName& name, const std::filesystem::path& like) override {
    return posix_.create(name, like);
  }
  std::unique_ptr<RandomAccessFile> openReadOnly(const FileName& name) override { return posix_.openReadOnly(name); }
  std::unique_ptr<RandomAccessFile> openLocked(const FileName& name) override { return posix_.openLocked(name); }
  std::filesystem::path resolve(const FileName& name) override { return posix_.resolve(name); }
  // The one answer that differs from the real file system. Nothing here blocks a write: create,
  // remove and rename still reach the disk, so the refusal has to come from code that asks this
  // first.
  bool canWrite(const FileName&) override { return false; }
  std::uint32_t owner(const FileName& name) override { return posix_.owner(name); }
  std::uint32_t runningUser() override { return posix_.runningUser(); }
  std::vector<std::string> names(const FileName& folder) override { return posix_.names(folder); }
  FileKind kind(const FileName& name) override { return posix_.kind(name); }
  void remove(const FileName& name) override { posix_.remove(name); }
  void rename(const FileName& from, const FileName& to) override { posix_.rename(from, to); }
  void syncDirectory(const FileName& folder) override { posix_.syncDirectory(folder); }

 private:
  PosixFileSystem posix_;
};

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller goes on.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ShownName, EveryMessageNamingAFileShowsItAsTyped) {
  LORVANTA_REQUIRE_FIXTURES();
  struct Case {
    const char* what;
    // Returns what undoes it (a lock held, a descriptor open).
    std::function<std::function<void()>(const TargetCopy&)> arrange;
    std::string mentions;
    bool readOnly = false;
  };
  // Gives cases with nothing to undo a callable that does nothing. The loop calls the result
  // unconditionally, and an empty std::function would throw.
  const auto nothing = [] { return std::function<void()>([] {}); };
  const Case cases[] = {
      {"the database is missing",
       [&](const TargetCopy& c) {
         std::filesystem::remove(c.database());
         return nothing();
       },
       "Cannot find the file '" + kTyped + "'"},
      {"another handle holds the database",
       [](const TargetCopy& c) {
         // The lock lives as long as the returned function holds it; calling that function
         // releases nothing. The shared pointer is there because std::function needs a copyable
         // callable.
         auto lock = std::make_shared<FileLock>(c.database());
         return std::function<void()>([lock] {});
       },
       "'" + kTyped + "' is locked"},
      {"a user byte is held in Jet's lock file",
       [](const TargetCopy& c) {
         int fd = ::open((c.folder() / "dbQOR.ldb").c_str(), O_RDWR | O_CREAT, 0644);
         // Zeroed because F_OFD_SETLK requires l_pid to be 0.
         struct flock byte {};
         byte.l_type = F_WRLCK;
         byte.l_whence = SEEK_SET;
         byte.l_start = static_cast<off_t>(kJetFirstUserLock);
         byte.l_len = 1;
         // An open-file-description lock conflicts with other opens in the same process. A plain
         // F_SETLK lock belongs to the process, so the engine, running in this one, would not see
         // it as held.
         EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &byte), 0);
         return std::function<void()>([fd] { ::close(fd); });
       },
       "'C:\\Tarvosel\\QOR54\\dbQOR.ldb' shows another user"},
      {"Jet's lock file is a symbolic link",
       [&](const TargetCopy& c) {
         // The link's target is never created; the link alone must be enough for the refusal.
         std::filesystem::create_symlink(c.folder() / "elsewhere", c.folder() / "dbQOR.ldb");
         return nothing();
       },
       "Jet's lock file 'C:\\Tarvosel\\QOR54\\dbQOR.ldb': it is a symbolic link"},
      {"a journal that does not belong to the file is set aside",
       [&](const TargetCopy& c) {
         writeFile(journalPathFor(c.database()), "JETJRNL1 left by an earlier version");
         return nothing();
       },
       "saved as '" + kTyped + "-journal-not-applied'"},
      {"the journal's name is a folder",
       [&](const TargetCopy& c) {
         std::filesystem::create_directory(journalPathFor(c.database()));
         return nothing();
       },
       "'" + kTyped + "-journal' is not an ordinary file"},
      {"a read-only file has a journal beside it",
       [&](const TargetCopy& c) {
         writeFile(journalPathFor(c.database()), "JETJRNL1");
         return nothing();
       },
       "('" + kTyped + "-journal' is beside it)", true},
      {"a file with a journal set aside earlier is damaged",
       [&](const TargetCopy& c) {
         writeFile(c.database().string() + "-journal-not-applied", "JETJRNL1");
         // Opening for both in and out keeps the existing contents; out alone would truncate the
         // file.
         std::fstream file(c.database(), std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(2 * 4096);
         // Overwrites bytes 8192 to 20479 and leaves the first 8192 as they were.
         file << std::string(3 * 4096, '\xA5');
         return nothing();
       },
       "kept as '" + kTyped + "-journal-not-applied'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetCopy copy("tblTabel-missing.mdb");
    std::function<void()> undo = c.arrange(copy);
    std::string message;
    try {
      ReadOnlyFileSystem readOnly;
      PosixFileSystem posix;
      // The cast gives both branches the type FileSystem&; the two classes are siblings and have
      // no common type of their own. FileName pairs the host path to open with the name to show.
      std::unique_ptr<Database> session = openForUpdate(c.readOnly ? static_cast<FileSystem&>(readOnly) : posix, FileName(copy.database(), kTyped),
                            kPassword);
      ADD_FAILURE() << "opened";
    } catch (const JetError& e) {
      message = e.what();
    }
    // Runs after a refusal and after an unexpected success alike, as the failure above does not
    // leave the test.
    undo();
    EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    EXPECT_EQ(message.find(copy.folder().string()), std::string::npos) << message;
    // The temporary folder may be reached through a symbolic link, so its resolved path is looked
    // for as well. Searching for the folder also catches the host paths of the journal and lock
    // file.
    EXPECT_EQ(message.find(std::filesystem::canonical(copy.folder()).string()), std::string::npos) << message;
  }
}

// The journal, the lock file and the folder are shown from the typed name;
// a name typed without a folder shows its neighbours without one.
TEST(ShownName, NeighboursAreShownInTheFolderAsTyped) {
  // The two forms use different separators, and each must be split by its own. No such file needs
  // to exist.
  const FileName typed("/srv/wine/drive_c/QOR54/dbQOR.mdb", "C:\\QOR54\\dbQOR.mdb");
  EXPECT_EQ(journalNameFor(typed).shown, "C:\\QOR54\\dbQOR.mdb-journal");
  EXPECT_EQ(journalNameFor(typed).host, "/srv/wine/drive_c/QOR54/dbQOR.mdb-journal");
  // The neighbour's name keeps the case it is given, even though the database's is spelled dbQOR.
  EXPECT_EQ(typed.beside("DBQOR.LDB").shown, "C:\\QOR54\\DBQOR.LDB");
  EXPECT_EQ(typed.beside("DBQOR.LDB").host, "/srv/wine/drive_c/QOR54/DBQOR.LDB");
  EXPECT_EQ(typed.folder().shown, "C:\\QOR54");
  // Here only the host form has a folder, so /srv/data must not appear in what is shown.
  const FileName bare("/srv/data/dbQOR.mdb", "dbQOR.mdb");
  EXPECT_EQ(bare.beside("dbQOR.ldb").shown, "dbQOR.ldb");
  // A bare name's folder is shown as the current one, not as an empty string.
  EXPECT_EQ(bare.folder().shown, ".");
}

}  // namespace
}  // namespace lorvanta::jet

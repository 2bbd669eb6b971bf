// Encoded files (Access's "Encode Database") through the registration and the
// session: the row goes in, the file stays encoded with its own key, readers
// no one here wrote read it (decoded where they cannot decode), and the
// commit reads, writes and recovers exactly as on the same file plain.
#include <gtest/gtest.h>

#include <optional>

#include "jet/testing/fault_file_system.h"
#include "insert_support.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/open_for_update.h"
#include "jet/page/journal.h"
#include "jet/page/page_encoding.h"
#include "registration_run.h"

namespace lorvanta::jet {
namespace {

using testing::TargetCopy;
using Bytes = std::vector<std::uint8_t>;

const std::u16string kPassword = u"CopperLeafStorm";
constexpr double kNow = 46100.25;
constexpr std::size_t kPage = format::kPageSize;
const std::string kOurRow = R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x";

struct EncodedCase {
  const char* fixture;
  std::uint32_t key;
  const char* plainTwin;  // the same file, not encoded
};
const EncodedCase kCases[] = {
    {"encoded/tblTabel-missing-encoded.mdb", 0x1c2b3a49, "tblTabel-missing.mdb"},
    {"encoded/big-multilevel-encoded.mdb", 0x7e5d4c3b, "big-multilevel.mdb"},
};

PageData pageOf(const Bytes& file, std::uint32_t page) {
  PageData p;
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(page * kPage), kPage, p.begin());
  return p;
}

// Our row put in through the session at a fixed time; the pages it read and wrote.
PagerCounters insertThrough(FileSystem& fs, const std::filesystem::path& path) {
  std::unique_ptr<Database> session = openForUpdate(fs, path, kPassword);
  session->pager().resetCounters();
  Table table = session->table(u"tblTabel");
  insertRow(*session, table, testing::registrationRow(table), kNow);
  return session->pager().counters();
}

TEST(EncodedFiles, RegistrationAddsTheRowAndTheFileStaysEncodedWithItsKey) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const EncodedCase& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TargetCopy target(c.fixture);
    const auto exportedBefore = testing::exportedRows(target.database(), "tblTabel");
    const auto readerBefore = testing::readerRows(target.database(), kPassword, "tblTabel");
    ASSERT_EQ(testing::registrationMessages(target.folder(), kPassword), std::vector<std::string>{"Selesai"});
    EXPECT_TRUE(target.leftovers().empty());

    EXPECT_EQ(testing::databaseKeyOf(target.database()), c.key);
    const Bytes after = testing::readBytes(target.database());
    {
      auto db = Database::open(Pager::open(target.database(), OpenMode::Read), kPassword);
      for (std::uint32_t page = 1; page < db->pager().pageCount(); ++page) {
        PageData decoded = pageOf(after, page);
        PageEncoding(c.key).apply(page, decoded);
        ASSERT_TRUE(decoded == *db->pager().page(page)) << "page " << page << " is not encoded with the key";
        ASSERT_FALSE(pageOf(after, page) == decoded) << "page " << page << " is stored plain";
      }
    }
    EXPECT_EQ(testing::added(exportedBefore, testing::exportedRows(target.database(), "tblTabel")),
              std::vector<std::string>{kOurRow});
    EXPECT_EQ(testing::added(readerBefore, testing::readerRows(target.database(), kPassword, "tblTabel")).size(), 1u);
    testing::expectFileChecksPass(target.database(), kPassword);
    const std::filesystem::path decoded = target.folder() / "decoded.mdb";
    testing::writeDecodedCopy(target.database(), decoded);
    EXPECT_EQ(testing::added(readerBefore, testing::readerRows(decoded, kPassword, "tblTabel")).size(), 1u);
    std::filesystem::remove(decoded);

    // A second run finds the row and writes nothing.
    ASSERT_EQ(testing::registrationMessages(target.folder(), kPassword), std::vector<std::string>{"Selesai"});
    EXPECT_TRUE(testing::readBytes(target.database()) == after);
  }
}

// The same commit on the encoded file and on its plain twin: the same pages
// read and written, and decoded, the same file but for the header's key.
TEST(EncodedFiles, TheCommitIsThePlainTwinsCommitEncoded) {
  LORVANTA_REQUIRE_FIXTURES();
  for (const EncodedCase& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TargetCopy encoded(c.fixture), plain(c.plainTwin);
    PosixFileSystem posix;
    const PagerCounters onEncoded = insertThrough(posix, encoded.database());
    const PagerCounters onPlain = insertThrough(posix, plain.database());
    EXPECT_EQ(onEncoded.pagesRead, onPlain.pagesRead);
    EXPECT_EQ(onEncoded.pageFetches, onPlain.pageFetches);
    EXPECT_EQ(onEncoded.pagesWritten, onPlain.pagesWritten);
    EXPECT_EQ(onEncoded.syncs, onPlain.syncs);

    const Bytes encodedAfter = testing::readBytes(encoded.database());
    const Bytes plainAfter = testing::readBytes(plain.database());
    ASSERT_EQ(encodedAfter.size(), plainAfter.size());
    for (std::uint32_t page = 1; page < encodedAfter.size() / kPage; ++page) {
      PageData decoded = pageOf(encodedAfter, page);
      PageEncoding(c.key).apply(page, decoded);
      ASSERT_TRUE(decoded == pageOf(plainAfter, page)) << "page " << page;
    }
    PageData header = unmaskHeader(pageOf(encodedAfter, 0));
    putU32(&header[format::kHeaderDatabaseKey], 0);
    EXPECT_TRUE(unmaskHeader(header) == pageOf(plainAfter, 0)) << "page 0 differs beyond the key";
  }
}

// Killed at each of the commit's writes to the database, on disk: the next
// open puts back the encoded original byte for byte, and then the row goes in.
TEST(EncodedFiles, AKillAtEveryWriteOfTheCommitRecoversTheEncodedOriginal) {
  LORVANTA_REQUIRE_FIXTURES();
  TargetCopy clean("encoded/tblTabel-missing-encoded.mdb");
  const Bytes original = testing::readBytes(clean.database());
  PosixFileSystem posix;
  testing::FaultFileSystem counting(posix, testing::Fault::None, 0);
  insertThrough(counting, clean.database());
  const Bytes changed = testing::readBytes(clean.database());
  const std::string databaseWrite = "write " + std::filesystem::canonical(clean.database()).string();
  std::vector<int> writes;
  for (std::size_t i = 0; i < counting.log().size(); ++i) {
    if (counting.log()[i] == databaseWrite) writes.push_back(static_cast<int>(i + 1));
  }
  ASSERT_GE(writes.size(), 3u);
  for (int at : writes) {
    SCOPED_TRACE("killed at operation " + std::to_string(at));
    TargetCopy copy("encoded/tblTabel-missing-encoded.mdb");
    testing::FaultFileSystem fs(posix, testing::Fault::Crash, at);
    EXPECT_THROW(insertThrough(fs, copy.database()), JetError);
    ASSERT_TRUE(std::filesystem::exists(journalPathFor(copy.database())));
    { std::unique_ptr<Database> recovered = openForUpdate(copy.database(), kPassword); }
    EXPECT_TRUE(testing::readBytes(copy.database()) == original) << "not the encoded original";
    EXPECT_TRUE(copy.leftovers().empty());
    insertThrough(posix, copy.database());
    EXPECT_TRUE(testing::readBytes(copy.database()) == changed);
  }
}

}  // namespace
}  // namespace lorvanta::jet

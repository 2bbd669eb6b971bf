// Jet's limits as the engine meets them in hostile files: a file past 2 GB, a
// table with an absurd column or index count, an index deeper than any real
// one. Each fails cleanly, and after reading a few pages, not the whole file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "fixtures.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/query.h"
#include "jet/operation/verify.h"
#include "jet/structure/index_page.h"

namespace lorvanta::jet {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPage = format::kPageSize;
constexpr std::uint64_t kTwoGiB = 2ull * 1024 * 1024 * 1024;
const char16_t* kExistence = u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'";

// A file as large as it says: its first bytes are a real database, the rest
// reads as zeros. Counts the bytes read, so a test sees what was touched.
class LargeFile : public RandomAccessFile {
 public:
  LargeFile(Bytes front, std::uint64_t size, std::uint64_t* bytesRead)
      : front_(std::move(front)), size_(size), bytesRead_(bytesRead) {}
  std::uint64_t size() override { return size_; }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset + out.size() > size_) throwError(ErrorKind::Io, "read past the end");
    *bytesRead_ += out.size();
    std::fill(out.begin(), out.end(), 0);
    if (offset < front_.size()) {
      std::size_t n = std::min<std::size_t>(out.size(), front_.size() - offset);
      std::memcpy(out.data(), front_.data() + offset, n);
    }
  }
  void write(std::uint64_t, std::span<const std::uint8_t>) override {
    throwError(ErrorKind::Io, "read-only");
  }
  void truncate(std::uint64_t) override { throwError(ErrorKind::Io, "read-only"); }
  void sync() override {}
  bool writable() const override { return false; }

 private:
  Bytes front_;
  std::uint64_t size_;
  std::uint64_t* bytesRead_;
};

void expectRefused(const std::function<void()>& f, ErrorKind kind, const std::string& mentions) {
  try {
    f();
    ADD_FAILURE() << "accepted";
  } catch (const JetError& e) {
    EXPECT_EQ(e.kind(), kind) << e.what();
    EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << e.what();
  }
}

TEST(Limits, FileLargerThanJetAllowsIsRefusedBeforeAnyRead) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes front = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  for (std::uint64_t size : {kTwoGiB + kPage, 4 * kTwoGiB, std::uint64_t{1} << 62}) {
    SCOPED_TRACE(size);
    std::uint64_t read = 0;
    expectRefused([&] { Database::open(std::make_unique<Pager>(std::make_unique<LargeFile>(front, size, &read)), u"CopperLeafStorm"); },
                  ErrorKind::NotJet4, "larger than");
    EXPECT_EQ(read, 0u);
  }
}

TEST(Limits, FileOfExactlyTwoGigabytesIsAnsweredFromAFewPages) {
  LORVANTA_REQUIRE_FIXTURES();
  std::uint64_t read = 0;
  auto db = Database::open(
      std::make_unique<Pager>(std::make_unique<LargeFile>(readBytes(fixturesDir() / "tblTabel-missing.mdb"), kTwoGiB, &read)),
      u"CopperLeafStorm");
  EXPECT_EQ(db->pager().pageCount(), format::kMaxPages);
  EXPECT_TRUE(runQuery(*db, parseQuery(kExistence)).rows.empty());
  EXPECT_LT(read, 64 * kPage);
}

TEST(Limits, SparseFilePastTwoGigabytesIsRefused) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes front = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("limits-sparse-" + std::to_string(getpid()) + ".mdb");
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, front.data(), front.size()), static_cast<ssize_t>(front.size()));
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kTwoGiB + kPage)), 0);
  ::close(fd);
  expectRefused([&] { Database::open(Pager::open(path, OpenMode::Read), u"CopperLeafStorm"); },
                ErrorKind::NotJet4, "larger than");
  std::filesystem::remove(path);
}

// tblTabel-missing.mdb with a change to tblTabel's definition; the definition
// is found by the engine on the intact file.
struct TableDefinition {
  std::uint32_t page = 0;
  RealIndex primaryKey;
};

TableDefinition tblTabelDefinition(const Bytes& bytes) {
  auto db = openBytes(bytes);
  Table t = db->table(u"tblTabel");
  EXPECT_EQ(t.def.chain.size(), 1u);  // offsets into the definition are offsets into its page
  return {t.def.page, t.def.realIndexes.at(0)};
}

TEST(Limits, AbsurdColumnAndIndexCountsAreRefused) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes original = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  const std::uint32_t tdef = tblTabelDefinition(original).page;
  struct Case {
    const char* name;
    std::function<void(std::uint8_t*)> damage;  // on the definition's page
  };
  const Case cases[] = {
      {"65535 columns", [](std::uint8_t* p) {
         putU16(p + format::kTdefMaxColumns, 0xFFFF);
         putU16(p + format::kTdefColumns, 0xFFFF);
       }},
      {"more columns than the maximum", [](std::uint8_t* p) { putU16(p + format::kTdefColumns, 300); }},
      {"four billion real indexes", [](std::uint8_t* p) { putU32(p + format::kTdefRealIndexes, 0xFFFFFFFF); }},
      {"four billion logical indexes",
       [](std::uint8_t* p) { putU32(p + format::kTdefLogicalIndexes, 0xFFFFFFFF); }},
      {"a definition of four gigabytes", [](std::uint8_t* p) { putU32(p + format::kTdefLength, 0xFFFFFFFF); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = original;
    c.damage(&bytes[tdef * kPage]);
    auto db = openBytes(std::move(bytes));
    db->pager().resetCounters();
    expectRefused([&] { db->table(u"tblTabel"); }, ErrorKind::Corrupt, "(page ");
    expectRefused([&] { runQuery(*db, parseQuery(kExistence)); }, ErrorKind::Corrupt, "(page ");
    EXPECT_LE(db->pager().counters().pagesRead, 4u);
  }
}

// An index node page with one entry (bound = `bound`, child `child`) and the
// same child as its tail.
void writeNode(std::uint8_t* page, std::uint32_t owner, const KeyBytes& bound, std::uint32_t child) {
  std::fill(page, page + kPage, 0);
  page[0] = format::kPageIndexNode;
  page[1] = 0x01;
  std::size_t size = bound.size() + 4;
  putU16(page + format::kIndexFreeSpace, static_cast<std::uint16_t>(format::kIndexEntryArea - size));
  putU32(page + format::kIndexOwner, owner);
  putU32(page + format::kIndexTail, child);
  std::copy(bound.begin(), bound.end(), page + format::kIndexEntries);
  std::uint8_t* c = page + format::kIndexEntries + bound.size();
  c[0] = static_cast<std::uint8_t>(child >> 24);
  c[1] = static_cast<std::uint8_t>(child >> 16);
  c[2] = static_cast<std::uint8_t>(child >> 8);
  c[3] = static_cast<std::uint8_t>(child);
  page[format::kIndexBitmap + size / 8] |= static_cast<std::uint8_t>(1u << (size % 8));
}

// The primary key of tblTabel made `levels` node pages deeper: a chain of
// nodes appended to the file, each over the next, the last over the real
// leaf, the root in the definition moved to the first. `padding` empty pages
// follow, so that reading the whole file would show in the counters.
Bytes deepenPrimaryKey(const Bytes& original, std::uint32_t levels, std::uint32_t padding) {
  TableDefinition t = tblTabelDefinition(original);
  KeyBytes bound;
  {
    auto db = openBytes(original);
    bound = readIndexPage(db->pager(), t.primaryKey.rootPage, t.page).entries.back();
  }
  Bytes bytes = original;
  const auto first = static_cast<std::uint32_t>(bytes.size() / kPage);
  bytes.resize(bytes.size() + (levels + padding) * kPage, 0);
  for (std::uint32_t i = 0; i < levels; ++i) {
    std::uint32_t child = i + 1 < levels ? first + i + 1 : t.primaryKey.rootPage;
    writeNode(&bytes[(first + i) * kPage], t.page, bound, child);
  }
  putU32(&bytes[t.page * kPage + t.primaryKey.definitionOffset + format::kRealIndexRoot], first);
  return bytes;
}

TEST(Limits, IndexDeeperThanAnyRealOneIsRefusedAfterAFewPages) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes original = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  auto db = openBytes(deepenPrimaryKey(original, 200, 2000));
  SelectQuery query = parseQuery(kExistence);
  db->pager().resetCounters();
  expectRefused([&] { runQuery(*db, query, QueryPlan::Index); }, ErrorKind::Corrupt, "deeper than");
  EXPECT_LE(db->pager().counters().pagesRead, format::kMaxIndexDepth + 8);

  VerifyReport report = verifyTable(*db, u"tblTabel");
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.problems.front().find("deep"), std::string::npos) << report.problems.front();
  EXPECT_LT(db->pager().counters().pagesRead, 2 * format::kMaxIndexDepth + 32);
}

TEST(Limits, DeepButPlausibleIndexStillAnswers) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes original = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  auto db = openBytes(deepenPrimaryKey(original, 6, 0));
  QueryResult byIndex = runQuery(*db, parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = '06' AND KdRec = '454'"),
                                 QueryPlan::Index);
  EXPECT_NE(byIndex.method.find("index"), std::string::npos);
  EXPECT_EQ(byIndex.rows.size(), 1u);
}

}  // namespace
}  // namespace lorvanta::jet

// Write safety: the insert goes ahead only into a table whose structures pass
// the engine's checks. Each damaged copy of a fixture (one damage per row)
// is refused with a description of what is wrong, and the file is left
// byte-for-byte as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "fixtures.h"
#include "common/registration_row.h"
#include "grown_files.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/verify.h"
#include "jet/operation/verify_allocation.h"
#include "jet/operation/verify_page.h"
#include "jet/operation/verify_whole_file.h"
#include "jet/structure/index_key.h"
#include "jet/structure/index_page.h"
#include "jet/structure/row.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPage = format::kPageSize;
constexpr double kNow = 45000.5;

// Where tblTabel's structures are in the intact file, found by the engine.
struct Landmarks {
  std::uint32_t tdef = 0, dataPage = 0, indexRoot = 0;
  std::uint32_t roomPage = 0;       // the last page of the free-space map, which the insert tries first
  MapRef ownedMap;
  std::size_t ownedMapRecord = 0;   // byte offset of the map record in the file
  std::size_t dataPageBit = 0;      // bit number, in the file, of the data page in that map
  IndexPage root;
};

Landmarks find(const Bytes& bytes) {
  auto db = openBytes(bytes);
  Table t = db->table(u"tblTabel");
  Landmarks l;
  l.tdef = t.def.page;
  UsageMap owned = readUsageMap(db->pager(), t.def.ownedPages);
  l.dataPage = owned.pages.at(0);
  l.roomPage = readUsageMap(db->pager(), t.def.freeSpacePages).pages.at(0);
  l.ownedMap = t.def.ownedPages;
  std::size_t slot = l.ownedMap.page * kPage + format::kDataRowOffsets + 2 * l.ownedMap.row;
  l.ownedMapRecord = l.ownedMap.page * kPage + ((bytes[slot] | (bytes[slot + 1] << 8)) & format::kRowOffsetMask);
  if (owned.type == 0) {
    l.dataPageBit = (l.ownedMapRecord + 5) * 8 + (l.dataPage - owned.startPage);
  } else {
    std::uint32_t bitmapPage = owned.bitmapPages.at(l.dataPage / format::kPagesPerBitmapPage);
    l.dataPageBit = (bitmapPage * kPage + 4) * 8 + l.dataPage % format::kPagesPerBitmapPage;
  }
  l.indexRoot = t.def.realIndexes.at(0).rootPage;
  l.root = readIndexPage(db->pager(), l.indexRoot, l.tdef);
  EXPECT_TRUE(l.root.leaf());
  return l;
}

// Writes a leaf's entries whole (no shared prefix) in the order given.
void rewriteLeaf(Bytes& b, const Landmarks& l, const std::vector<KeyBytes>& entries) {
  std::uint8_t* page = &b[l.indexRoot * kPage];
  std::fill(page + format::kIndexBitmap, page + kPage, 0);
  putU16(page + format::kIndexPrefixLength, 0);
  std::size_t end = 0;
  for (const auto& e : entries) {
    std::copy(e.begin(), e.end(), page + format::kIndexEntries + end);
    end += e.size();
    page[format::kIndexBitmap + end / 8] |= static_cast<std::uint8_t>(1u << (end % 8));
  }
  putU16(page + format::kIndexFreeSpace, static_cast<std::uint16_t>(format::kIndexEntryArea - end));
}

// What `jetdb verify` reports of the file: a file it cannot open is a problem.
std::vector<std::string> wholeCheckProblems(const Bytes& bytes) {
  try {
    auto db = openBytes(bytes);
    CheckProgress quiet;
    WholeFileReport whole = verifyWholeFile(*db, quiet);
    std::vector<std::string> problems = std::move(whole.tables.problems);
    for (std::string& p : whole.allocation.problems) problems.push_back(std::move(p));
    return problems;
  } catch (const JetError& e) {
    return {e.what()};
  }
}

struct Case {
  const char* name;
  std::function<void(Bytes&, const Landmarks&)> damage;
  const char* mentions;  // in the refusal's description
};

const Case kCases[] = {
    {"usage map of an unknown type",
     [](Bytes& b, const Landmarks& l) { b[l.ownedMapRecord] = 7; }, "usage map type"},
    {"usage map that has lost the table's data page",
     [](Bytes& b, const Landmarks& l) {
       b[l.dataPageBit / 8] &= static_cast<std::uint8_t>(~(1u << (l.dataPageBit % 8)));
     },
     "not one of the table's data pages"},
    {"index entries out of order",
     [](Bytes& b, const Landmarks& l) {
       std::vector<KeyBytes> entries = l.root.entries;
       std::swap(entries[3], entries[4]);
       rewriteLeaf(b, l, entries);
     },
     "out of order"},
    {"data page whose row count disagrees with its rows",
     [](Bytes& b, const Landmarks& l) {
       std::uint8_t* count = &b[l.dataPage * kPage + format::kDataRowCount];
       putU16(count, static_cast<std::uint16_t>((count[0] | (count[1] << 8)) - 1));
     },
     "row count of"},
    {"data page whose row count claims one row more",
     [](Bytes& b, const Landmarks& l) {
       std::uint8_t* count = &b[l.dataPage * kPage + format::kDataRowCount];
       putU16(count, static_cast<std::uint16_t>((count[0] | (count[1] << 8)) + 1));
     },
     "outside the row area"},
    {"data page of the wrong type",
     [](Bytes& b, const Landmarks& l) { b[l.dataPage * kPage] = format::kPageIndexLeaf; }, "page type"},
    {"index root of the wrong type",
     [](Bytes& b, const Landmarks& l) { b[l.indexRoot * kPage] = format::kPageData; }, "expected an index page"},
    {"truncated last page", [](Bytes& b, const Landmarks&) { b.resize(b.size() - 100); }, "truncated"},
    // Damage on the very pages the insert rewrites, which it reads no further than it needs.
    {"index leaf whose next page lies far past the file",
     [](Bytes& b, const Landmarks& l) { putU32(&b[l.indexRoot * kPage + format::kIndexNext], 0x00F00000); },
     "next page at page 15728640, past the end of the file"},
    {"index leaf whose next page is a data page",
     [](Bytes& b, const Landmarks& l) { putU32(&b[l.indexRoot * kPage + format::kIndexNext], l.dataPage); },
     "which is not in the index's usage map"},
    {"index leaf whose previous page is a data page",
     [](Bytes& b, const Landmarks& l) { putU32(&b[l.indexRoot * kPage + format::kIndexPrev], l.dataPage); },
     "which is not in the index's usage map"},
    {"index leaf whose previous page lies past the end",
     [](Bytes& b, const Landmarks& l) { putU32(&b[l.indexRoot * kPage + format::kIndexPrev], 0x00F00000); },
     "previous page at page 15728640, past the end of the file"},
    {"receiving data page with a row of no bytes in its offset table",
     [](Bytes& b, const Landmarks& l) {
       std::uint8_t* slots = &b[l.dataPage * kPage + format::kDataRowOffsets];
       putU16(slots + 2 * 5, static_cast<std::uint16_t>(slots[2 * 4] | (slots[2 * 4 + 1] << 8)));
     },
     "row 5 does not decode"},
    {"index entries pointing at each other's rows",
     [](Bytes& b, const Landmarks& l) {
       std::vector<KeyBytes> entries = l.root.entries;
       std::swap_ranges(entries[3].end() - 4, entries[3].end(), entries[4].end() - 4);
       rewriteLeaf(b, l, entries);
     },
     "does not match the row's values"},
    {"index entry pointing at a row that is gone",
     [](Bytes& b, const Landmarks& l) { b[l.dataPage * kPage + format::kDataRowOffsets + 2 * 7 + 1] |= 0xC0; },
     "row 7, which is not a live row"},
    {"usage map listing a page past the end of the file",
     [](Bytes& b, const Landmarks& l) {
       const std::size_t bit = l.dataPageBit + (b.size() / kPage - l.dataPage) + 3;
       b[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
     },
     "lists page 37, past the end of the file (34 pages)"},
    {"page of map rows the insert reads (and does not rewrite) of the wrong type",
     [](Bytes& b, const Landmarks& l) { b[l.ownedMap.page * kPage] = format::kPageIndexLeaf; }, "page type"},
};

// Damage the registration meets only where the row needs new pages: a file
// whose key leaf and data page are full (the data page is read, not rewritten).
const Case kAppendingCases[] = {
    {"copy that lost its last page (another table's page, still in use in the global map)",
     [](Bytes& b, const Landmarks&) { b.resize(b.size() - kPage); },
     "lists page 607, past the end of the file (607 pages)"},
    {"page 1 overwritten by a copy of a page of map rows",
     [](Bytes& b, const Landmarks& l) {
       std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(l.ownedMap.page * kPage), kPage, b.begin() + kPage);
     },
     "page 1 holds a copy of another page"},
    {"page 1 overwritten by a copy of a data page",
     [](Bytes& b, const Landmarks& l) {
       std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(l.dataPage * kPage), kPage, b.begin() + kPage);
     },
     "usage map"},
    {"full data page the insert reads (and does not rewrite) of the wrong type",
     [](Bytes& b, const Landmarks& l) { b[l.roomPage * kPage] = format::kPageIndexLeaf; }, "page type"},
    {"index entries pointing at each other's rows on the full data page",
     [](Bytes& b, const Landmarks& l) {
       // In place: the full leaf's entries share a prefix that a whole rewrite would not fit without.
       std::size_t i = 0;
       while (splitLeafEntry(l.root.entries.at(i)).row.page != l.roomPage ||
              splitLeafEntry(l.root.entries.at(i + 1)).row.page != l.roomPage) {
         ++i;
       }
       auto pointer = [&](std::size_t e) {
         const std::size_t end = l.indexRoot * kPage + format::kIndexEntries + l.root.ends.at(e);
         return b.begin() + static_cast<std::ptrdiff_t>(end - 4);
       };
       std::swap_ranges(pointer(i), pointer(i) + 4, pointer(i + 1));
     },
     "does not match the row's values"},
};

class WriteSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("write-safety-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The registration's insert: open for update, the four values, Update.
  static void insertTheRow(const std::filesystem::path& path) {
    std::unique_ptr<Database> session = openForUpdate(path, u"CopperLeafStorm");
    Table table = session->table(u"tblTabel");
    NewRow row = startRow(table);
    using namespace registration_row;
    assignText(table, row, u"KdTab", std::u16string(kKdTab));
    assignText(table, row, u"KdRec", std::u16string(kKdRec));
    assignText(table, row, u"Uraian", std::u16string(kUraian));
    assignText(table, row, u"Singkat", std::u16string(kSingkat));
    insertRow(*session, table, row, kNow);
  }

  // Each case's damaged copy refused with its description, and left as it was.
  void expectRefused(const Bytes& original, std::span<const Case> cases);

  std::filesystem::path dir_;
};

TEST_F(WriteSafety, IntactCopyTakesTheRow) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes original = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  std::filesystem::path path = write("intact.mdb", original);
  insertTheRow(path);
  EXPECT_NE(readBytes(path), original);
}

TEST_F(WriteSafety, DamagedCopiesAreRefusedAndLeftUnchanged) {
  LORVANTA_REQUIRE_FIXTURES();
  expectRefused(readBytes(fixturesDir() / "tblTabel-missing.mdb"), kCases);
}

TEST_F(WriteSafety, DamagedCopiesNeedingNewPagesAreRefusedAndLeftUnchanged) {
  LORVANTA_REQUIRE_FIXTURES();
  const std::filesystem::path grown = grownFile(Grown::PromotingCommit);
  insertTheRow(write("intact.mdb", readBytes(grown)));
  ASSERT_GT(std::filesystem::file_size(dir_ / "intact.mdb"), std::filesystem::file_size(grown))
      << "the row no longer needs new pages on this file";
  expectRefused(readBytes(grown), kAppendingCases);
}

void WriteSafety::expectRefused(const Bytes& original, std::span<const Case> cases) {
  const Landmarks at = find(original);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = original;
    c.damage(damaged, at);
    std::filesystem::path path = write("damaged-" + std::to_string(n++) + ".mdb", damaged);
    try {
      insertTheRow(path);
      ADD_FAILURE() << "the insert went ahead";
    } catch (const JetError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      EXPECT_EQ(what.find("CopperLeafStorm"), std::string::npos);
    }
    EXPECT_TRUE(readBytes(path) == damaged) << "the file was changed";
    EXPECT_FALSE(wholeCheckProblems(damaged).empty()) << "what the insert refused, the whole check accepts";
  }
}

// A table's recorded row count can only be checked by counting every row,
// which the insert does not do (it reads a few pages whatever the size); the
// whole check reports it.
TEST(WriteSafetyCheck, TableRowCountThatDisagreesIsReported) {
  LORVANTA_REQUIRE_FIXTURES();
  Bytes bytes = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  const Landmarks at = find(bytes);
  putU32(&bytes[at.tdef * kPage + format::kTdefRowCount], 29);
  auto db = openBytes(std::move(bytes));
  VerifyReport report = verifyTable(*db, u"tblTabel");
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("row count in its definition is 29, but it has 30 rows"), std::string::npos)
      << report.problems[0];
}

// testUnicodeComp's 255-character key counts Æ, Þ, ß as one position each,
// where the engine writes two: which Jet wrote a key cannot be told, so both
// are its row's key; a key off by more is not.
TEST(WriteSafetyCheck, KeysCountingExpandingLettersEitherWayAreTheirRowsKeys) {
  LORVANTA_REQUIRE_FIXTURES();
  auto db = openFixture("access/testUnicodeCompV2003.mdb");
  EXPECT_EQ(verifyTable(*db, u"Table").problems, std::vector<std::string>{});
  const Table t = db->table(u"Table");
  const Column& column = *t.def.findColumn(u"Unicode");
  const RealIndex* index = nullptr;
  for (const RealIndex& i : t.def.realIndexes) {
    if (i.columns.size() == 1 && i.columns[0].columnNumber == column.number) index = &i;
  }
  ASSERT_NE(index, nullptr);
  std::size_t checked = 0;
  forEachIndexEntry(db->pager(), t.def, *index, {}, [&](const LeafEntry& e) {
    const auto bytes = rowAt(db->pager(), t.def, e.row);
    const Row row = decodeRow(db->pager(), t.def, *bytes);
    const Value& value = row[static_cast<std::size_t>(&column - t.def.columns.data())];
    if (value.null || value.text.size() < 255) return true;
    const KeyBytes one = encodeSegment(column, value, true, Expansions::OnePosition);
    const KeyBytes two = encodeSegment(column, value, true);
    EXPECT_EQ(KeyBytes(e.key.begin(), e.key.end()), one);
    EXPECT_NE(one, two);
    // Two fillers more where the counts part: neither count gives it.
    const auto parting = std::mismatch(one.begin(), one.end(), two.begin(), two.end()).second;
    KeyBytes tooMany(two.begin(), parting);
    tooMany.insert(tooMany.end(), {0x02, 0x02});
    tooMany.insert(tooMany.end(), parting, two.end());
    for (const KeyBytes* key : std::initializer_list<const KeyBytes*>{&one, &two, &tooMany}) {
      LeafEntry stored{std::span(*key), e.row};
      EXPECT_EQ(entryProblem(t.def, *index, stored, &row).has_value(), key == &tooMany);
    }
    ++checked;
    return true;
  });
  EXPECT_EQ(checked, 1u);
}

}  // namespace
}  // namespace lorvanta::jet

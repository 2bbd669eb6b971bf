// Damaged and foreign files made in memory from a fixture: each one fails
// with a clear description (what and where), never reads outside a buffer,
// never loops. Run under the sanitizers too.
#include <gtest/gtest.h>

#include <functional>

#include "common/utf16.h"
#include "fixtures.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/query.h"
#include "jet/structure/row.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;
// Works on copies of one intact database held in memory, damages each copy in a known place, and
// pushes it through the same open-and-query path. The landmark search lets the engine itself
// locate the definition, data page, index root and usage map, and the damage functions overwrite
// bytes relative to those positions. One test pins the error kind and wording for each kind of
// damage; the other alters single bytes and accepts either a JetError or a normal answer. Every
// run starts from a fresh copy of the original, so damage does not add up.
constexpr std::size_t kPage = format::kPageSize;

// Where things are in tblTabel-missing.mdb, found by the engine on the intact file.
struct Landmarks {
  std::uint32_t tdef = 0, dataPage = 0, indexRoot = 0, ownedMapPage = 0;
  std::uint8_t ownedMapRow = 0;
  RowLocation catalogRow;
  std::size_t catalogIdOffset = 0;  // of the Id value within the catalog row's page
};

// Must be given undamaged bytes, because it opens the database and reads its catalog, definition
// and row through the engine. The results are plain positions, so they stay usable after the
// database here is closed.
Landmarks find(const Bytes& bytes) {
  auto db = openBytes(bytes);
  Table t = db->table(u"tblTabel");
  Landmarks l;
  l.tdef = t.def.page;
  // Calling front() relies on the table owning at least one page.
  l.dataPage = readUsageMap(db->pager(), t.def.ownedPages).pages.front();
  l.indexRoot = t.def.realIndexes.front().rootPage;
  l.ownedMapPage = t.def.ownedPages.page;
  l.ownedMapRow = t.def.ownedPages.row;
  l.catalogRow = t.entry.location;
  auto row = rowAt(db->pager(), db->catalog().objects, l.catalogRow);
  const Column* id = db->catalog().objects.findColumn(u"Id");
  // The row's bytes lie inside the page buffer that keepAlive holds, so the pointer difference is
  // the row's offset in its page. The 2 skips the column count at the start of the row, and
  // fixedOffset counts from there: a row at 3000 with fixedOffset 0 has its Id at 3002.
  l.catalogIdOffset = static_cast<std::size_t>(row->bytes.data() - row->keepAlive->data()) + 2 + id->fixedOffset;
  return l;
}

void setU16(Bytes& b, std::size_t at, std::uint16_t v) { putU16(&b[at], v); }
void setU32(Bytes& b, std::size_t at, std::uint32_t v) { putU32(&b[at], v); }

// Edits header fields that are stored masked. unmaskHeader serves in both directions: the first
// call gives the change function clear bytes, and the second, on the edited page, masks them
// again. The vector must hold at least one full page.
void changeClearHeader(Bytes& b, const std::function<void(PageData&)>& change) {
  PageData page0;
  std::copy_n(b.begin(), kPage, page0.begin());
  PageData clear = unmaskHeader(page0);
  change(clear);
  PageData masked = unmaskHeader(clear);
  std::copy(masked.begin(), masked.end(), b.begin());
}

struct Case {
  const char* name;
  // Gets the whole file, not one page, so a case can also shorten or empty it.
  std::function<void(Bytes&, const Landmarks&)> damage;
  ErrorKind kind;
  const char* mentions;
};

// The first JetError ends the run, so a case reports whichever step meets its damage first. The
// forced scan is there because an index walk that finds no matching key can answer without looking
// at the rows.
void openAndQuery(Bytes bytes) {
  auto db = openBytes(std::move(bytes));
  SelectQuery q = parseQuery(u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'");
  runQuery(*db, q);
  runQuery(*db, q, QueryPlan::Scan);
  runQuery(*db, parseQuery(u"SELECT * FROM tblTabel WHERE Uraian = 'x'"));
  runQuery(*db, parseQuery(u"SELECT * FROM tblTabel WHERE KdTab = 'zz'"));  // to the end of the index
}

TEST(Malformed, EveryDamagedFileFailsCleanly) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes original = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  const Landmarks at = find(original);
  const Case cases[] = {
      {"empty file", [](Bytes& b, const Landmarks&) { b.clear(); }, ErrorKind::NotJet4, "empty"},
      {"shorter than a page", [](Bytes& b, const Landmarks&) { b.resize(3000); }, ErrorKind::NotJet4,
       "too short"},
      {"truncated mid-page", [](Bytes& b, const Landmarks&) { b.resize(10 * kPage + 100); },
       ErrorKind::Corrupt, "truncated"},
      {"truncated before the catalog", [](Bytes& b, const Landmarks&) { b.resize(2 * kPage); },
       ErrorKind::Corrupt, "beyond the end"},
      {"truncated before the table", [](Bytes& b, const Landmarks& l) { b.resize(l.tdef * kPage); },
       ErrorKind::Corrupt, "beyond the end"},
      {"not a Jet file", [](Bytes& b, const Landmarks&) { std::fill(b.begin(), b.begin() + 32, 'x'); },
       ErrorKind::NotJet4, "not a Jet database"},
      {"Jet 3 version byte", [](Bytes& b, const Landmarks&) { b[format::kHeaderVersion] = 0; },
       ErrorKind::NotJet4, "Jet 3"},
      {"ACE version byte", [](Bytes& b, const Landmarks&) { b[format::kHeaderVersion] = 3; },
       ErrorKind::NotJet4, "ACE"},
      {"a database key the pages are not encoded with",
       [](Bytes& b, const Landmarks&) {
         // The version byte is left alone, so the file is still taken for Jet 4. The changed key
         // shows only later, when a page that should be a table definition decodes to something
         // else.
         changeClearHeader(b, [](PageData& h) { putU32(&h[format::kHeaderDatabaseKey], 0xA7B773E0); });
       },
       ErrorKind::Corrupt, "expected a table definition"},
      {"row count beyond a page",
       [](Bytes& b, const Landmarks& l) { setU16(b, l.dataPage * kPage + format::kDataRowCount, 300); },
       ErrorKind::Corrupt, "at most 255"},
      {"row offset inside the offset table",
       [](Bytes& b, const Landmarks& l) { setU16(b, l.dataPage * kPage + format::kDataRowOffsets + 2, 8); },
       ErrorKind::Corrupt, "outside the row area"},
      {"row claims more columns than it has bytes",
       [](Bytes& b, const Landmarks& l) {
         // Reads the first row's offset, low byte first. The top three bits are flags, not
         // position, so the mask removes them: bytes 34 4F give 0x4F34, and the row starts at
         // 0x0F34. The column count stored there is then overwritten.
         std::uint16_t start = b[l.dataPage * kPage + 14] | (b[l.dataPage * kPage + 15] << 8);
         setU16(b, l.dataPage * kPage + (start & 0x1FFF), 60000);
       },
       ErrorKind::Corrupt, "cannot hold"},
      {"definition longer than its pages",
       [](Bytes& b, const Landmarks& l) { setU32(b, l.tdef * kPage + format::kTdefLength, 99999); },
       ErrorKind::Corrupt, "does not fit"},
      {"definition chain points to itself",
       [](Bytes& b, const Landmarks& l) { setU32(b, l.tdef * kPage + format::kTdefNextPage, l.tdef); },
       ErrorKind::Corrupt, "loops"},
      {"column counts impossible",
       [](Bytes& b, const Landmarks& l) { setU16(b, l.tdef * kPage + format::kTdefColumns, 900); },
       ErrorKind::Corrupt, "impossible"},
      {"owned-page map beyond the file",
       [](Bytes& b, const Landmarks& l) { b[l.tdef * kPage + format::kTdefOwnedMap + 1] = 0xFF; },
       ErrorKind::Corrupt, "beyond the end"},
      {"catalog row points at a data page",
       [](Bytes& b, const Landmarks& l) { setU32(b, l.catalogRow.page * kPage + l.catalogIdOffset, l.dataPage); },
       ErrorKind::Corrupt, "expected a table definition"},
      {"catalog row points beyond the file",
       [](Bytes& b, const Landmarks& l) { setU32(b, l.catalogRow.page * kPage + l.catalogIdOffset, 70000); },
       ErrorKind::Corrupt, "beyond the end"},
      {"index leaf chain points to itself",
       [](Bytes& b, const Landmarks& l) { setU32(b, l.indexRoot * kPage + format::kIndexNext, l.indexRoot); },
       ErrorKind::Corrupt, "loops"},
      {"index prefix longer than the first entry",
       [](Bytes& b, const Landmarks& l) { setU16(b, l.indexRoot * kPage + format::kIndexPrefixLength, 4000); },
       ErrorKind::Corrupt, "prefix"},
      {"index root is a data page",
       [](Bytes& b, const Landmarks& l) {
         b[l.indexRoot * kPage] = format::kPageData;
       },
       ErrorKind::Corrupt, "expected an index page"},
      {"index node that is its own child",
       [](Bytes& b, const Landmarks& l) {
         // Relabels the root as a node and makes its tail child the root itself, so a descent
         // arrives back at the page it came from.
         b[l.indexRoot * kPage] = format::kPageIndexNode;
         setU32(b, l.indexRoot * kPage + format::kIndexTail, l.indexRoot);
         // With the bitmap zeroed no entry end is marked, which leaves the tail as the only child
         // to follow.
         std::fill(b.begin() + l.indexRoot * kPage + format::kIndexBitmap,
                   b.begin() + l.indexRoot * kPage + format::kIndexEntries, 0);
       },
       ErrorKind::Corrupt, "loops"},
      {"usage map of unknown type",
       [](Bytes& b, const Landmarks& l) {
         std::size_t page = l.ownedMapPage * kPage;
         // The map is a row on its page, found through the offset table of two bytes per row: row
         // 1 has its slot 2 bytes after the first one.
         std::size_t slot = page + format::kDataRowOffsets + 2 * l.ownedMapRow;
         std::uint16_t start = (b[slot] | (b[slot + 1] << 8)) & 0x1FFF;
         // The first byte of the map's row is its type.
         b[page + start] = 7;
       },
       ErrorKind::Corrupt, "usage map type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = original;
    c.damage(bytes, at);
    try {
      openAndQuery(std::move(bytes));
      // Reached only when all the queries ran without an error. It records the failure and does
      // not throw, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const JetError& e) {
      std::string what = e.what();
      EXPECT_EQ(e.kind(), c.kind) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      if (c.kind == ErrorKind::Corrupt) {
        // Damage reported as Corrupt must name the page. Files refused as NotJet4 are exempt,
        // since an empty one has no page to name.
        EXPECT_NE(what.find("(page "), std::string::npos) << what;
      }
      // The password used for opening must not turn up in an error message.
      EXPECT_EQ(what.find("CopperLeafStorm"), std::string::npos);
    }
  }
}

// Single-byte damage anywhere in the structures the query touches: any
// outcome but a crash, a hang or a read outside a buffer is fine.
TEST(Malformed, ByteFlipsNeverEscapeTheChecks) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes original = readBytes(fixturesDir() / "tblTabel-missing.mdb");
  const Landmarks at = find(original);
  std::size_t refused = 0;
  // Page 2 holds the definition of the catalog; the other pages are the ones the intact file led
  // to.
  for (std::uint32_t page : {2u, at.tdef, at.dataPage, at.indexRoot, at.ownedMapPage, at.catalogRow.page}) {
    // A step of 11 over a 4096-byte page gives 373 offsets, 0 to 4092, so the six pages make 2238
    // damaged files.
    for (std::size_t offset = 0; offset < kPage; offset += 11) {
      Bytes bytes = original;
      // XOR with a nonzero constant changes the byte whatever it held, which storing a fixed value
      // would not guarantee.
      bytes[page * kPage + offset] ^= 0xA5;
      try {
        openAndQuery(std::move(bytes));
      } catch (const JetError&) {
        ++refused;
      }
    }
  }
  // Shows that at least some flips reached bytes the engine checks; without it the loop would pass
  // even if no damage had any effect.
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace lorvanta::jet

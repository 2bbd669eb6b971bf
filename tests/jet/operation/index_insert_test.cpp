// Index maintenance on insert: pages written as Access writes them, keys put
// in order with splits at any depth, duplicates and refusals, checked after
// every step by walking the trees and at the end by the format study's own
// checker (index_verify.py) and the engine's consistency check.
#include "jet/operation/index_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "common/utf16.h"
#include "fixtures.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/create/design.h"
#include "jet/operation/verify.h"
#include "jet/structure/data_page_write.h"
#include "jet/structure/index_page.h"
#include "jet/structure/index_page_write.h"
#include "jet/structure/index_tree_edit.h"

namespace lorvanta::jet {
namespace {

using testing::openBytes;
using testing::passwordOf;
using testing::readBytes;

// Appends pages and sets their bit in the owner's map (inline, or a
// reference map whose bitmap page exists: enough for these files).
class AppendAllocator : public PageAllocator {
 public:
  explicit AppendAllocator(Pager& pager) : pager_(pager) {}
  // The map page is staged before its bit is set, so the new bit reaches the file in the same
  // commit as the page it marks. The appended page's number also picks the bit, which is why the
  // append comes first.
  std::uint32_t allocate(const MapRef& owner) override {
    std::uint32_t page = pager_.append();
    PageData& map = pager_.stage(owner.page);
    RowSlot slot;
    rowBytes(map, owner.page, owner.row, &slot);
    ByteView row(std::span<const std::uint8_t>(map).subspan(slot.start, slot.end - slot.start), owner.page,
                 slot.start);
    if (row.u8(0) == 0) {
      // An inline map row holds a 32-bit start page at byte 1 and its bitmap from byte 5. With
      // start 0, page 19 is bit 3 of byte 5 + 2 = 7. A page below the start wraps to a huge
      // unsigned number, which the range test below refuses too.
      std::uint32_t bit = page - row.u32(1);
      if (5u + bit / 8 >= row.size()) throwError(ErrorKind::Unsupported, "test map range");
      map[slot.start + 5u + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    } else {
      // A reference map row holds 32-bit page numbers from byte 1, one for each
      // kPagesPerBitmapPage pages. The bitmap page keeps its bits from byte 4, and here the bit
      // number counts from the start of that page's own range.
      std::uint32_t reference = row.u32(1 + 4 * (page / format::kPagesPerBitmapPage));
      std::uint32_t bit = page % format::kPagesPerBitmapPage;
      if (reference == 0) throwError(ErrorKind::Unsupported, "test map without a bitmap page");
      pager_.stage(reference)[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    ++allocated;
    return page;
  }
  std::size_t allocated = 0;

 private:
  Pager& pager_;
};

// Row bytes for an existing table (fixed columns, text stored as UCS-2).
std::vector<std::uint8_t> encodeRow(const TableDef& t, const Row& row) {
  // The fixed area reaches to the end of the farthest fixed column, whatever the order of the
  // columns and whether or not they are Null. A four-byte column at offset 0 and a two-byte one at
  // offset 4 give 6 bytes. Boolean columns take no room in it.
  std::size_t fixedSize = 0;
  for (const auto& c : t.columns) {
    if (c.fixed() && c.type != format::kTypeBoolean) {
      fixedSize = std::max<std::size_t>(fixedSize, c.fixedOffset + c.length);
    }
  }
  std::vector<std::uint8_t> out(2 + fixedSize, 0);
  putU16(out.data(), t.maxColumns);
  std::vector<std::uint8_t> mask((t.maxColumns + 7) / 8, 0);
  std::vector<std::uint16_t> varStart(t.varColumns, 0);
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const Column& c = t.columns[i];
    const Value& v = row[i];
    if (c.fixed()) {
      // A Null keeps its place as zero bytes and its mask bit stays clear. In the mask a set bit
      // means that the column has a value.
      if (v.null) continue;
      std::uint8_t* at = out.data() + 2 + c.fixedOffset;
      if (c.type == format::kTypeLong) putU32(at, static_cast<std::uint32_t>(v.integer));
      else if (c.type == format::kTypeInteger) putU16(at, static_cast<std::uint16_t>(v.integer));
      else if (c.type == format::kTypeByte) at[0] = static_cast<std::uint8_t>(v.integer);
      else ADD_FAILURE() << "test rows: fixed type " << int(c.type);
      mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
    }
  }
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const Column& c = t.columns[i];
    if (c.fixed()) continue;
    // The start is noted before the Null test, so a Null column still gets an offset. It equals
    // the start of what follows, which makes the column zero bytes long.
    varStart[c.varIndex] = static_cast<std::uint16_t>(out.size());
    if (row[i].null) continue;
    for (char16_t ch : row[i].text) {
      out.push_back(static_cast<std::uint8_t>(ch));
      out.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
  }
  if (t.varColumns > 0) {
    std::vector<std::uint8_t> trailer(2 + 2 * t.varColumns + 2);
    putU16(trailer.data(), static_cast<std::uint16_t>(out.size()));
    // The trailer holds the end of the data, the start offsets from last column to first, and the
    // count. With two variable columns it is 8 bytes: varStart[1] at 2, varStart[0] at 4 and the
    // count at 6.
    for (std::size_t k = 0; k < t.varColumns; ++k) putU16(&trailer[2 + 2 * (t.varColumns - 1 - k)], varStart[k]);
    putU16(&trailer[2 + 2 * t.varColumns], t.varColumns);
    out.insert(out.end(), trailer.begin(), trailer.end());
  }
  // The mask must come last, after the trailer, and covers maxColumns bits rounded up to whole
  // bytes: 9 columns take 2 bytes.
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

Value text(std::u16string s) { return create::textValue(std::move(s)); }
Value number(std::int64_t n) { return create::integerValue(n); }
const Value kNull{};

// Columns that are not named keep a default Value, the same as kNull, but with the column's type
// set. The result has one value per entry of t.columns, in that order, which encodeRow and
// expectedEntry depend on.
Row makeRow(const TableDef& t, std::initializer_list<std::pair<std::u16string, Value>> values) {
  Row row(t.columns.size());
  for (std::size_t i = 0; i < row.size(); ++i) row[i].type = t.columns[i].type;
  for (const auto& [name, v] : values) {
    const Column* c = t.findColumn(name);
    EXPECT_TRUE(c) << toUtf8(name);
    row[static_cast<std::size_t>(c - t.columns.data())] = v;
    // The column's type replaces the one the value was made with, so that text() and number() can
    // serve columns of different types and kNull gets a type at all.
    row[static_cast<std::size_t>(c - t.columns.data())].type = c->type;
  }
  return row;
}

// Expected leaf entry of a row, from the read side's key encoder.
KeyBytes expectedEntry(const TableDef& t, const RealIndex& index, const Row& row, RowLocation at) {
  KeyBytes e;
  for (const auto& ic : index.columns) {
    const Column* c = t.columnByNumber(ic.columnNumber);
    KeyBytes s = encodeSegment(*c, row[static_cast<std::size_t>(c - t.columns.data())], ic.ascending);
    e.insert(e.end(), s.begin(), s.end());
  }
  // The row's location ends the entry as three page bytes, highest first, and one row byte: page
  // 0x1234, row 5 gives 00 12 34 05. With the high byte first, plain byte comparison puts equal
  // keys in page and row order.
  e.insert(e.end(), {static_cast<std::uint8_t>(at.page >> 16), static_cast<std::uint8_t>(at.page >> 8),
                     static_cast<std::uint8_t>(at.page), at.row});
  return e;
}

// Joins the key and row location of a read entry again, in the layout expectedEntry builds, so
// that the two can be compared byte for byte.
KeyBytes wholeEntry(const LeafEntry& e) {
  KeyBytes w(e.key.begin(), e.key.end());
  w.insert(w.end(), {static_cast<std::uint8_t>(e.row.page >> 16), static_cast<std::uint8_t>(e.row.page >> 8),
                     static_cast<std::uint8_t>(e.row.page), e.row.row});
  return w;
}

// Depth counts levels from 1 for a root that is itself a leaf. Nodes are included in pages, and
// entries counts leaf entries only.
struct TreeShape {
  std::uint32_t depth = 0;
  std::size_t pages = 0, nodes = 0, entries = 0, prefixed = 0;  // prefixed: pages with P > 0
};

// Every structural rule of a tree: levels even, node entries equal to the
// last leaf entry below their child, tails, leaf chain, prefix, free space,
// order, and each page exactly what writeIndexPage makes of it.
class TreeWalk {
 public:
  // Access writes 1 at offset 26 of node pages; other writers leave 0.
  TreeWalk(Pager& pager, const TableDef& t, bool accessMade = true)
      : pager_(pager), t_(t), accessMade_(accessMade) {}

  // Clears the results of the previous walk, so one TreeWalk can serve several indexes in turn.
  // The recursion collects the leaves from left to right, and only then can their links be
  // checked, since the leaf chain runs across parents.
  TreeShape walk(const RealIndex& index) {
    shape_ = {};
    leaves_.clear();
    walkPage(index.rootPage, 1);
    for (std::size_t i = 0; i < leaves_.size(); ++i) {
      // The first leaf must have 0 as its previous page and the last leaf 0 as its next; between
      // them each link must name the neighbour found by descending the tree.
      EXPECT_EQ(leaves_[i].prev, i ? leaves_[i - 1].number : 0u) << "leaf " << leaves_[i].number;
      EXPECT_EQ(leaves_[i].next, i + 1 < leaves_.size() ? leaves_[i + 1].number : 0u);
    }
    return shape_;
  }

 private:
  // Returns the last leaf entry below the page.
  KeyBytes walkPage(std::uint32_t number, std::uint32_t depth) {
    IndexPage p = readIndexPage(pager_, number, t_.page);
    ++shape_.pages;
    shape_.prefixed += p.prefixLength > 0;
    PageRef raw = pager_.page(number);
    // The page is written from a copy, so that p still holds the values as read when the checks
    // below look at it.
    IndexPage again = p;
    PageData rewritten;
    writeIndexPage(rewritten, again);
    // The ends are offsets within the entry area, so the last one tells how much of it is used.
    // The comparison stops there, and whatever bytes lie behind the last entry are not looked at.
    std::size_t used = format::kIndexEntries + (p.ends.empty() ? 0 : p.ends.back());
    // Taking the byte from the page itself leaves it out of the comparison.
    if (!accessMade_) rewritten[26] = (*raw)[26];
    EXPECT_TRUE(std::equal(raw->begin(), raw->begin() + static_cast<std::ptrdiff_t>(used), rewritten.begin()))
        << "page " << number << " is not laid out as written";
    // The stored free space must follow from the entries: if the last one ends 100 bytes into the
    // entry area, the field must be the size of the area less 100.
    EXPECT_EQ(p.freeSpace, format::kIndexEntryArea - (used - format::kIndexEntries));
    // A page may share a shorter prefix than its entries would allow, but not a longer one.
    EXPECT_LE(p.prefixLength, sharedPrefixLimit(p.entries, p.leaf()));
    for (std::size_t i = 1; i < p.entries.size(); ++i) {
      EXPECT_TRUE(entryLess(p.entries[i - 1], p.entries[i], p.leaf())) << "order on page " << number;
    }
    if (p.leaf()) {
      // The descent goes left first, so the leftmost leaf sets the depth and the other leaves are
      // held to it. Zero means that no leaf has been reached yet.
      if (shape_.depth == 0) shape_.depth = depth;
      EXPECT_EQ(depth, shape_.depth) << "leaf " << number << " at another depth";
      EXPECT_EQ(p.tail, 0u);
      shape_.entries += p.entries.size();
      leaves_.push_back(p);
      // An empty leaf gives an empty key. That is fine for a root without entries, but below a
      // node it would not match the bound the parent holds for it.
      return p.entries.empty() ? KeyBytes{} : p.entries.back();
    }
    ++shape_.nodes;
    // The tail is the rightmost child. It has no entry and so no bound in the node, which is why
    // the code below visits it apart from the others.
    EXPECT_NE(p.tail, 0u) << "node " << number << " without a tail";
    EXPECT_FALSE(p.entries.empty()) << "node " << number << " with a single child";
    KeyBytes last;
    for (const auto& e : p.entries) {
      last = walkPage(nodeChild(e), depth + 1);
      auto bound = nodeBound(e);
      // Both ranges are passed with their ends, so a bound that is merely the beginning of the
      // child's last entry fails as well.
      EXPECT_TRUE(std::equal(bound.begin(), bound.end(), last.begin(), last.end()))
          << "node " << number << ": an entry is not the last entry below its child";
    }
    KeyBytes tailLast = walkPage(p.tail, depth + 1);
    EXPECT_TRUE(keyLess(last, tailLast)) << "node " << number << ": tail child not after the last entry";
    // Node pages are chained only with siblings under the same parent.
    std::vector<std::uint32_t> children;
    for (const auto& e : p.entries) children.push_back(nodeChild(e));
    children.push_back(p.tail);
    // The children are at one level, so the first leaf ends the loop. Links between leaves may
    // cross parents and are checked in walk instead.
    for (std::size_t i = 0; i < children.size(); ++i) {
      IndexPage c = readIndexPage(pager_, children[i], t_.page);
      if (c.leaf()) break;
      EXPECT_EQ(c.prev, i ? children[i - 1] : 0u) << "node " << children[i];
      EXPECT_EQ(c.next, i + 1 < children.size() ? children[i + 1] : 0u) << "node " << children[i];
    }
    return tailLast;
  }

  Pager& pager_;
  // Held by reference: the definition must outlive the walk, and changes made to it by inserts are
  // seen here.
  const TableDef& t_;
  bool accessMade_;
  TreeShape shape_;
  std::vector<IndexPage> leaves_;
};

// A fixture copy in memory with a table to insert into; rows go on pages
// appended for the table, index entries through the code under test.
class Inserts {
 public:
  Inserts(const std::string& fixture, std::u16string table)
      : db_(Database::open(std::make_unique<Pager>(inMemory(fixture)), passwordOf(fixture))),
        table_(db_->table(table)),
        allocator_(db_->pager()),
        fixture_(fixture) {
    // A transaction is open from here on. Each insert commits it and begins the next, so the
    // helper is ready to stage pages between calls.
    pager().begin();
    TreeWalk walk(pager(), def(), false);
    // Entry counts and root pages are taken before the first insert. checkAll later compares the
    // trees with these figures, raised by one for each entry an insert should have added.
    for (const auto& index : def().realIndexes) {
      counts_.push_back(walk.walk(index).entries);
      roots_.push_back(index.rootPage);
    }
    inserted_.resize(def().realIndexes.size());
    baselineProblems_ = verifyTable(*db_, table_.entry.name).problems;
  }

  Pager& pager() { return db_->pager(); }
  Table& table() { return table_; }
  const TableDef& def() { return table_.def; }
  Database& db() { return *db_; }
  std::size_t newPages() const { return allocator_.allocated; }

  // The order matters. The check comes first so that a refused row leaves nothing staged and the
  // counts unchanged; the row is then placed, because the index entries need its location; the
  // definition follows, and one commit covers all of it.
  RowLocation insert(const Row& row) {
    checkIndexInsert(pager(), table_, row);
    RowLocation at = placeRow(row);
    stageIndexInsert(pager(), table_, row, at, allocator_);
    // The count is kept both as a field and in the raw buffer. writeTableDef copies the whole
    // buffer over the definition's pages, so a change that is not in the buffer would be
    // overwritten.
    putU32(&table_.def.buffer[format::kTdefRowCount], ++table_.def.rowCount);
    writeTableDef();
    pager().commit();
    pager().begin();
    for (std::size_t i = 0; i < def().realIndexes.size(); ++i) {
      const RealIndex& index = def().realIndexes[i];
      bool allNull = std::all_of(index.columns.begin(), index.columns.end(), [&](const IndexColumn& ic) {
        return row[static_cast<std::size_t>(def().columnByNumber(ic.columnNumber) - def().columns.data())].null;
      });
      // Only a row that is Null in every column of such an index goes without an entry. One value
      // among the columns is enough for an entry to be expected.
      if (allNull && index.ignoreNulls()) continue;
      inserted_[i].push_back(expectedEntry(def(), index, row, at));
      ++counts_[i];
      EXPECT_TRUE(found(index, inserted_[i].back())) << "new entry not found in index " << i;
    }
    return at;
  }

  // Every index: the tree's structure, its entry count, every inserted entry.
  std::vector<TreeShape> checkAll() {
    std::vector<TreeShape> shapes;
    TreeWalk walk(pager(), def(), false);
    for (std::size_t i = 0; i < def().realIndexes.size(); ++i) {
      const RealIndex& index = def().realIndexes[i];
      // The root page number must stay as it was at the start, even when the root splits and the
      // tree grows a level.
      EXPECT_EQ(index.rootPage, roots_[i]);
      shapes.push_back(walk.walk(index));
      // A set drops repeats, so its size equals the expected count only if no entry was delivered
      // twice.
      std::set<KeyBytes> all;
      KeyBytes previous;
      // An empty start key makes the scan begin at the first entry, and returning true keeps it
      // going to the last.
      forEachIndexEntry(pager(), def(), index, {}, [&](const LeafEntry& e) {
        KeyBytes w = wholeEntry(e);
        EXPECT_TRUE(all.empty() || entryLess(previous, w, true)) << "index " << i << " out of order";
        previous = w;
        all.insert(std::move(w));
        return true;
      });
      EXPECT_EQ(all.size(), counts_[i]) << "index " << i;
      // The same count is reached in two ways, above by scanning the entries in order and here by
      // descending through the nodes, so a leaf missing from either path shows up.
      EXPECT_EQ(shapes.back().entries, counts_[i]) << "index " << i;
      for (const auto& e : inserted_[i]) EXPECT_TRUE(all.count(e)) << "index " << i << " lost an entry";
    }
    return shapes;
  }

  // The study's checker re-encodes every entry from its row; it must find as
  // many mismatches as in the original file (testUnicodeComp has one) and
  // every inserted entry as a match. The engine's own check must pass too.
  void checkWithTools() {
    auto bytes = file_->bytes();
    // The process id in the name keeps tests that run at the same time in separate processes from
    // overwriting each other's copy.
    auto path = std::filesystem::temp_directory_path() /
                ("jetindex-" + std::to_string(::getpid()) + "-" +
                 std::filesystem::path(fixture_).filename().string());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    auto before = runIndexVerify(testing::fixturesDir() / fixture_);
    auto after = runIndexVerify(path);
    std::filesystem::remove(path);
    // Counts index entries, not rows: 600 rows that each enter two indexes must raise the number
    // of matches by 1200.
    std::size_t added = 0;
    for (const auto& v : inserted_) added += v.size();
    // Reading a name the checker did not print creates it with 0 in the map, so a missing counter
    // and a counter of zero compare equal.
    EXPECT_EQ(after["MISMATCH"], before["MISMATCH"]);
    EXPECT_EQ(after["entry_to_missing_row"], 0);
    EXPECT_EQ(after["match"], before["match"] + static_cast<long>(added));
    VerifyReport report = verifyTable(*db_, table_.entry.name);
    // The problems are compared with those found before the first insert, not with an empty list,
    // so a fixture that has some from the start can still be used.
    EXPECT_EQ(report.problems, baselineProblems_);
  }

 private:
  // Runs the checker with its output and error text in one file, then keeps each line that begins
  // with a word and a number: "match 42" becomes stats["match"] = 42. Other lines serve only the
  // failure message.
  static std::map<std::string, long> runIndexVerify(const std::filesystem::path& file) {
    auto out = std::filesystem::temp_directory_path() / ("jetindex-" + std::to_string(::getpid()) + ".out");
    std::string command = "python3 '" + (testing::sharedDir() / "jet4/tools/index_verify.py").string() +
                          "' '" + file.string() + "' > '" + out.string() + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(out);
    std::map<std::string, long> stats;
    std::string line, all;
    while (std::getline(in, line)) {
      all += line + "\n";
      std::istringstream words(line);
      std::string name;
      long value;
      if (words >> name >> value) stats[name] = value;
    }
    std::filesystem::remove(out);
    // The match line is taken as the sign that the script ran to its result. Without this test,
    // two failed runs would give equal zero counters.
    EXPECT_TRUE(stats.count("match")) << "index_verify.py did not run (status " << status << "):\n" << all;
    return stats;
  }

  // Starts the scan at the entry itself and looks at the first one delivered only, since returning
  // false ends the scan. If nothing is delivered, hit stays false.
  bool found(const RealIndex& index, const KeyBytes& entry) {
    bool hit = false;
    forEachIndexEntry(pager(), def(), index, entry, [&](const LeafEntry& e) {
      hit = wholeEntry(e) == entry;
      return false;
    });
    return hit;
  }

  // Fills one data page until a row no longer fits, shown by a negative slot, then takes a new
  // page in the table's owned map. A dataPage_ of 0 means that there is none yet, so the fixture's
  // own data pages get no rows.
  RowLocation placeRow(const Row& row) {
    auto bytes = encodeRow(def(), row);
    int slot = dataPage_ ? jet::placeRow(pager().stage(dataPage_), bytes) : -1;
    if (slot < 0) {
      dataPage_ = allocator_.allocate(def().ownedPages);
      jet::initDataPage(pager().stage(dataPage_), def().page);
      slot = jet::placeRow(pager().stage(dataPage_), bytes);
    }
    return {dataPage_, static_cast<std::uint8_t>(slot)};
  }

  void writeTableDef() {
    const auto& b = table_.def.buffer;
    for (std::size_t k = 0; k < table_.def.chain.size(); ++k) {
      PageData& page = pager().stage(table_.def.chain[k]);
      // The first page takes a full page of the buffer; each later one keeps its own first 8 bytes
      // and takes 8 fewer. With 4096-byte pages the third page starts at buffer offset 4096 + 4088
      // = 8184.
      std::size_t from = k == 0 ? 0 : format::kPageSize + (k - 1) * (format::kPageSize - 8);
      std::size_t to = k == 0 ? 0 : 8;
      // The inner minimum keeps the unsigned subtraction from wrapping when the chain is longer
      // than the buffer needs.
      std::size_t n = std::min(format::kPageSize - to, b.size() - std::min(from, b.size()));
      std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(from), n, page.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }

  // The pager takes ownership of the file. The plain pointer kept in file_ lets checkWithTools
  // read the bytes, and is valid only while db_ lives.
  std::unique_ptr<RandomAccessFile> inMemory(const std::string& fixture) {
    auto file = std::make_unique<InMemoryFile>(readBytes(testing::fixturesDir() / fixture));
    file_ = file.get();
    return file;
  }

  // Must stay declared before db_. Members are initialised in this order, and building db_ calls
  // inMemory, which sets this pointer; declared later, it would be reset to null. In the same way
  // table_ and allocator_ need db_ before them.
  const InMemoryFile* file_ = nullptr;
  std::unique_ptr<Database> db_;
  Table table_;
  AppendAllocator allocator_;
  std::string fixture_;
  std::uint32_t dataPage_ = 0;
  // This and the next two vectors are numbered like the definition's realIndexes.
  std::vector<std::size_t> counts_;
  std::vector<std::uint32_t> roots_;
  std::vector<std::vector<KeyBytes>> inserted_;
  std::vector<std::string> baselineProblems_;
};

// Each key is 235 to 249 characters long and starts with the same 26, which gives the leaves a
// prefix to share. The characters come from the caller's generator, so a fixed seed repeats the
// same keys in the same order.
std::u16string longKey(std::mt19937& random) {
  static const std::u16string letters =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789";
  std::u16string key = u"Surat Setoran Pajak (SSP) ";
  std::size_t length = 235 + random() % 15;
  while (key.size() < length) key += letters[random() % letters.size()];
  return key;
}

// Returns the message of a JetError, or an empty string if nothing was thrown, so an empty result
// means accepted. Exceptions of other types pass through and fail the test.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const JetError& e) {
    return e.what();
  }
  return {};
}


// Reading every index page of every fixture and writing it again gives the
// same bytes (Access's own pages, and the trees' structure as Access keeps it).
TEST(IndexPageWrite, PagesComeOutAsAccessLaysThemOut) {
  LORVANTA_REQUIRE_FIXTURES();
  std::size_t pages = 0;
  for (const auto& fixture : testing::allFixtures()) {
    SCOPED_TRACE(fixture);
    std::unique_ptr<Database> db;
    try {
      db = testing::openFixture(fixture);
    } catch (const JetError&) {
      continue;  // the wrong-password file
    }
    for (const auto& entry : db->catalog().tables(true)) {
      Table table = db->table(entry.name);
      TreeWalk walk(db->pager(), table.def, fixture.starts_with("access/"));
      for (const auto& index : table.def.realIndexes) pages += walk.walk(index).pages;
    }
  }
  // Guards against a run that passes because it found hardly any pages to check.
  EXPECT_GT(pages, 200u);
}

// Jet compares text keys by their General-order bytes: case and trailing
// blanks do not count, anything else does.
TEST(IndexInsert, DuplicatesAreKeysWithTheSameBytes) {
  LORVANTA_REQUIRE_FIXTURES();
  Inserts s("tblTabel-missing.mdb", u"tblTabel");
  std::u16string lettered;
  scanRows(s.pager(), s.def(), [&](const RowBytes& r) {
    Row row = decodeRow(s.pager(), s.def(), r);
    const std::u16string& code = row[1].text;
    // Digits and blanks lie below 'A', so this picks a code with at least one letter, needed for
    // the upper and lower case variants. The scan stops at the first one found.
    if (std::any_of(code.begin(), code.end(), [](char16_t c) { return c >= u'A'; })) lettered = code;
    return lettered.empty();
  });
  ASSERT_FALSE(lettered.empty());
  std::u16string lower = lettered, upper = lettered;
  for (auto& c : lower) c = static_cast<char16_t>(std::tolower(c));
  for (auto& c : upper) c = static_cast<char16_t>(std::toupper(c));
  struct Case {
    std::u16string kdTab, kdRec;
    bool duplicate;
  };
  // The table holds 45 and 4550 under 06 but not 455, so a key that is the beginning of another,
  // or has another as its beginning, must not count as equal. A leading blank or zero makes a
  // different key, because these are texts and not numbers.
  const Case cases[] = {
      {u"06", u"45", true},      {u"06", u"45 ", true},     {u"06 ", u"45", true},
      {u"06", u"4550", true},    {u"06", u"455", false},    {u"06", u"0455", false},
      {u"06", u" 45", false},    {u"06", u"45-", false},    {u"6", u"45", false},
      {u"06", lower, true},      {u"06", upper, true},
  };
  for (const auto& c : cases) {
    // The lettered code's own kind is whatever row held it; find it again.
    std::u16string kdTab = c.kdTab;
    if (c.kdRec == lower || c.kdRec == upper) {
      scanRows(s.pager(), s.def(), [&](const RowBytes& r) {
        Row row = decodeRow(s.pager(), s.def(), r);
        if (row[1].text != lettered) return true;
        kdTab = row[0].text;
        return false;
      });
    }
    SCOPED_TRACE(toUtf8(kdTab) + "/" + toUtf8(c.kdRec));
    Row row = makeRow(s.def(), {{u"KdTab", text(kdTab)}, {u"KdRec", text(c.kdRec)},
                                {u"Uraian", text(u"x")}});
    // Only the check is called and no row goes in, so the cases cannot affect one another. The
    // last line of the test confirms that nothing was staged.
    std::string error = errorOf([&] { checkIndexInsert(s.pager(), s.table(), row); });
    if (c.duplicate) {
      EXPECT_NE(error.find("already in the index 'PrimaryKey' of table 'tblTabel'"), std::string::npos)
          << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
  EXPECT_TRUE(s.pager().stagedPages().empty());
}

// All-Null keys never clash in a unique index (Access-made files hold
// several); a partly Null key takes part in the test.
TEST(IndexInsert, UniqueIndexesLetAllNullKeysThrough) {
  LORVANTA_REQUIRE_FIXTURES();
  Inserts one("access/testIndexPropertiesV2003.mdb", u"TableUnique1_temp");
  std::vector<Row> rows;
  scanRows(one.pager(), one.def(), [&](const RowBytes& r) {
    rows.push_back(decodeRow(one.pager(), one.def(), r));
    return true;
  });
  // Takes a data value that is already present and offers it under a new row name, so that the
  // clash can come only from DataIndex.
  auto existing = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return !r[1].null; });
  ASSERT_NE(existing, rows.end());
  EXPECT_NE(errorOf([&] {
              checkIndexInsert(one.pager(), one.table(),
                               makeRow(one.def(), {{u"row", text(u"new1")}, {u"data", existing->at(1)}}));
            }).find("already in the index 'DataIndex'"),
            std::string::npos);
  one.insert(makeRow(one.def(), {{u"row", text(u"new1")}}));
  one.insert(makeRow(one.def(), {{u"row", text(u"new2")}}));
  one.checkAll();

  Inserts two("access/testIndexPropertiesV2003.mdb", u"TableUnique2_temp");
  rows.clear();
  scanRows(two.pager(), two.def(), [&](const RowBytes& r) {
    rows.push_back(decodeRow(two.pager(), two.def(), r));
    return true;
  });
  // Comparing the two flags for inequality finds a row with exactly one Null among its two key
  // columns. Both values are then offered again, the Null included, and must clash.
  auto partly = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r[1].null != r[2].null; });
  ASSERT_NE(partly, rows.end());
  EXPECT_NE(errorOf([&] {
              checkIndexInsert(two.pager(), two.table(),
                               makeRow(two.def(), {{u"row", text(u"new1")}, {u"data1", partly->at(1)},
                                                   {u"data2", partly->at(2)}}));
            }).find("already in"),
            std::string::npos);
  two.insert(makeRow(two.def(), {{u"row", text(u"new1")}}));
  two.checkAll();
  two.checkWithTools();
}

// Anything that cannot be kept exactly is refused before a page is staged,
// naming the index and the reason.
TEST(IndexInsert, RefusesWhatItCannotKeepExactly) {
  LORVANTA_REQUIRE_FIXTURES();
  struct Case {
    const char* what;
    std::function<void(Table&)> change;
    std::u16string kdRec;
    std::string expected;  // in the message; empty = accepted
  };
  // findColumn returns a pointer to const. The cast is allowed because the table each case changes
  // is itself a non-const copy.
  auto column = [](Table& t, const char16_t* name) -> Column& {
    return *const_cast<Column*>(t.def.findColumn(name));
  };
  // In the U+0000 case the length 3 is given because the text would otherwise end at the zero, and
  // the literal is in two parts so that the 5 is not read as a part of the octal escape.
  const Case cases[] = {
      {"plain row", [](Table&) {}, u"455", ""},
      {"trusted Latin-1 letters", [](Table&) {}, u"\u00e9\u00f8\u00fc", ""},
      {"punctuation only in the table", [](Table&) {}, u"45!", "key bytes are not known"},
      {"outside U+00FF", [](Table&) {}, u"4\u0416", "key bytes are not known"},
      {"accent after a two-byte code", [](Table&) {}, u"_\u00e9", "key bytes are not known"},
      {"hyphen after an expansion", [](Table&) {}, u"\u00df-", "key bytes are not known"},
      {"U+0000", [](Table&) {}, std::u16string(u"4\0" "5", 3), "key bytes are not known"},
      {"Null in the primary key", [](Table&) {}, u"<null>", "requires a value in column 'KdRec'"},
      {"French sort order", [&](Table& t) { column(t, u"KdRec").sortOrderLcid = 1036; }, u"455",
       "another sort order (1036"},
      {"2010 General sort order", [&](Table& t) { column(t, u"KdRec").sortOrderVersion = 1; }, u"455",
       "another sort order"},
      {"descending text", [](Table& t) { t.def.realIndexes[0].columns[1].ascending = false; }, u"455", ""},
      {"unknown index flag", [](Table& t) { t.def.realIndexes[0].flags |= 0x04; }, u"455",
       "bits never seen"},
      {"memo key", [&](Table& t) { column(t, u"KdRec").type = format::kTypeMemo; }, u"455", ""},
      {"double key", [&](Table& t) { column(t, u"KdTab").type = format::kTypeDouble; }, u"455", ""},
      {"OLE key", [&](Table& t) { column(t, u"KdRec").type = format::kTypeOle; }, u"455", "are not verified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Inserts s("tblTabel-missing.mdb", u"tblTabel");
    // Each case changes its own copy of the table in memory. The file keeps its real definition,
    // so the refusals come from the changed definition or from the key, not from different pages.
    Table table = s.table();
    c.change(table);
    // The marker text stands for Null, which a plain string field could not express.
    Value kdRec = c.kdRec == u"<null>" ? kNull : text(c.kdRec);
    Row row = makeRow(table.def, {{u"KdTab", text(u"06")}, {u"KdRec", kdRec}});
    // The changed column needs a value of its new type, as text cannot be encoded as a double key.
    if (table.def.findColumn(u"KdTab")->type == format::kTypeDouble) {
      row[0] = create::realValue(6.0);
    }
    std::string error = errorOf([&] { checkIndexInsert(s.pager(), table, row); });
    if (c.expected.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
      EXPECT_NE(error.find("'PrimaryKey' of table 'tblTabel'"), std::string::npos) << error;
      AppendAllocator allocator(s.pager());
      // The staging call must refuse by itself, even when the caller skipped the check, and before
      // it allocates or stages a page. The location is arbitrary, since the call is not meant to
      // get as far as using it.
      EXPECT_NE(errorOf([&] { stageIndexInsert(s.pager(), table, row, {200, 0}, allocator); }), "");
      EXPECT_TRUE(s.pager().stagedPages().empty());
    }
  }
}

TEST(IndexInsert, RefusesForeignKeysAndDamagedPages) {
  LORVANTA_REQUIRE_FIXTURES();
  {
    Inserts s("access/indexTestV2000.mdb", u"Table1");
    std::string error = errorOf([&] {
      checkIndexInsert(s.pager(), s.table(),
                       makeRow(s.def(), {{u"id", number(100)}, {u"otherfk1", number(1)}}));
    });
    EXPECT_NE(error.find("foreign key 'Table2Table1'"), std::string::npos) << error;
    // Without values in the foreign-key columns there is nothing to check.
    s.insert(makeRow(s.def(), {{u"id", number(100)}, {u"data", text(u"no references")}}));
    s.checkAll();
  }
  struct Damage {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    std::string expected;
  };
  const Damage damages[] = {
      {"free space", format::kIndexFreeSpace, 0x00, "free space"},
      {"bytes 8..11", 9, 0x01, "bytes 8 to 11"},
      {"page type", 0, 0x01, "expected an index page"},
      {"owner", format::kIndexOwner, 0x07, "belongs to table definition"},
      {"tail on a leaf", format::kIndexTail, 0x05, "a leaf has a tail"},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    auto bytes = readBytes(testing::fixturesDir() / "tblTabel-missing.mdb");
    // Opened once undamaged, only to learn the root page. One byte of that page is then changed in
    // the copy and the database is opened again from the changed bytes.
    auto db = openBytes(bytes);
    std::uint32_t root = db->table(u"tblTabel").def.realIndexes[0].rootPage;
    bytes[root * format::kPageSize + d.offset] = d.value;
    db = openBytes(bytes);
    Table table = db->table(u"tblTabel");
    Row row = makeRow(table.def, {{u"KdTab", text(u"06")}, {u"KdRec", text(u"455")}});
    std::string error = errorOf([&] { checkIndexInsert(db->pager(), table, row); });
    EXPECT_NE(error.find(d.expected), std::string::npos) << error;
    EXPECT_NE(error.find("'PrimaryKey'"), std::string::npos) << error;
  }
}

// Rows into each Access-made table, checked after every step: first, middle
// and last keys, duplicates in plain indexes, Nulls in "ignore nulls" ones,
// a descending Long index with a prefix-compressed leaf.
TEST(IndexInsert, AccessMadeTablesTakeRows) {
  LORVANTA_REQUIRE_FIXTURES();
  {
    Inserts s("access/compIndexTestV2000.mdb", u"Table1");
    // The smallest and largest 32-bit values must land at the two ends of the index, and 4813
    // comes twice because this index accepts equal keys.
    for (std::int64_t v : {-2147483647LL - 1, 0LL, 4813LL, 4813LL, 2147483647LL}) {
      s.insert(makeRow(s.def(), {{u"CD_AGENTE", number(v)}, {u"RS_AGENTE", text(u"agente")}}));
      s.checkAll();
    }
    s.insert(makeRow(s.def(), {{u"RS_AGENTE", text(u"no code")}}));
    // The distinct-key counter grows with a new key only.
    std::uint32_t distinct = s.def().realIndexes[0].uniqueKeyCount;
    s.insert(makeRow(s.def(), {{u"CD_AGENTE", number(777777)}}));
    s.insert(makeRow(s.def(), {{u"CD_AGENTE", number(777777)}}));
    EXPECT_EQ(s.def().realIndexes[0].uniqueKeyCount, distinct + 1);
    s.checkAll();
    s.checkWithTools();
  }
  {
    Inserts s("access/indexTestV2000.mdb", u"Table2");
    for (std::int64_t v : {-5, 1000, 2}) {
      // The table already holds id 2. The insert throws at its first step, before a row is placed
      // or a count changed, so the same helper can go on being used.
      if (v == 2) {
        EXPECT_NE(errorOf([&] { s.insert(makeRow(s.def(), {{u"id", number(v)}})); }).find("already in"),
                  std::string::npos);
        continue;
      }
      s.insert(makeRow(s.def(), {{u"id", number(v)}, {u"data", text(u"row " + std::u16string(1, u'a'))}}));
      s.checkAll();
    }
    s.checkWithTools();
  }
  {
    Inserts s("access/testIndexPropertiesV2003.mdb", u"TableIgnoreNulls2");
    s.insert(makeRow(s.def(), {{u"row", text(u"n1")}}));  // (Null, Null): no DataIndex entry
    // Only data1 is Null here, so unlike the row before it this one must appear in DataIndex.
    s.insert(makeRow(s.def(), {{u"row", text(u"n2")}, {u"data2", number(7)}}));
    s.insert(makeRow(s.def(), {{u"row", text(u"n3")}, {u"data1", text(u"Forêts d'érables")}}));
    s.checkAll();
    s.checkWithTools();
  }
  {
    Inserts s("access/testUnicodeCompV2003.mdb", u"Table");
    s.insert(makeRow(s.def(), {{u"ID", number(9)}, {u"Unicode", text(u"Ålborg Sø")}}));
    s.insert(makeRow(s.def(), {{u"ID", number(10)}}));
    s.checkAll();
    s.checkWithTools();
  }
}

// Long keys (about 245 bytes, 14 to a page) in random order through the
// public calls: leaves and nodes split, the root node itself splits (depth
// three), the root page kept; the primary key takes sequential numbers.
TEST(IndexInsert, SplitsLeavesAndNodesThroughTheInsert) {
  LORVANTA_REQUIRE_FIXTURES();
  Inserts s("access/testUnicodeCompV2003.mdb", u"Table");
  // The standard fixes what mt19937 yields for a given seed, so each run inserts the same keys and
  // splits the same pages.
  std::mt19937 random(455);
  for (int i = 0; i < 600; ++i) {
    std::u16string key = longKey(random);
    // Every tenth key is the same 245-character text, 60 in all. Their entries differ only in the
    // row location, so splits may fall between equal keys and the location must decide the order.
    if (i % 10 == 0) key = u"Kode " + std::u16string(240, u'x');  // runs of equal keys
    s.insert(makeRow(s.def(), {{u"ID", number(100 + i)}, {u"Unicode", text(key)}}));
    // A full check walks each tree, so it follows every insert only while the trees are small and
    // first begin to split, then one in a hundred.
    if (i < 40 || i % 100 == 0) s.checkAll();
  }
  auto shapes = s.checkAll();
  // At about 14 keys to a page, 600 keys need some 43 leaves. That is more than one node of such
  // entries can point to, so a second level of nodes must appear above the leaves.
  EXPECT_EQ(shapes[1].depth, 3u);
  EXPECT_GT(shapes[1].nodes, 3u);
  EXPECT_GT(shapes[1].prefixed, 0u);  // full leaves of "Surat Setoran ..." keys share a prefix
  EXPECT_EQ(shapes[0].depth, 2u);
  s.checkWithTools();
}

// Thousands of long keys straight into one tree edit (no rows behind them):
// depth four and more, so nodes whose children are nodes split too.
TEST(IndexInsert, DeepTreesSplitNodesOverNodes) {
  LORVANTA_REQUIRE_FIXTURES();
  Inserts s("access/testUnicodeCompV2003.mdb", u"Table");
  const RealIndex& index = s.def().realIndexes[1];
  const Column& column = *s.def().columnByNumber(index.columns[0].columnNumber);
  AppendAllocator allocator(s.pager());
  IndexTreeEdit tree(s.pager(), s.def(), index, "test index");
  std::mt19937 random(2000);
  std::set<KeyBytes> added;
  for (std::uint32_t i = 0; i < 3500; ++i) {
    KeyBytes entry = encodeSegment(column, text(longKey(random)), true);
    // The locations are made up but unique: i = 3499 gives page 0x002100, row 99. No rows exist
    // there, so this test checks the tree alone and does not call checkWithTools.
    entry.insert(entry.end(), {0x00, static_cast<std::uint8_t>(0x10 + i / 200), 0x00,
                               static_cast<std::uint8_t>(i % 200)});
    tree.insert(entry, allocator);
    added.insert(entry);
  }
  // The edit gathers the inserts; they have to be staged and then committed before the walk below
  // can check them as pages.
  tree.stage();
  s.pager().commit();
  EXPECT_EQ(s.def().realIndexes[1].rootPage, index.rootPage);
  TreeShape shape = TreeWalk(s.pager(), s.def(), false).walk(index);
  EXPECT_GE(shape.depth, 4u);
  RecordProperty("depth", static_cast<int>(shape.depth));
  RecordProperty("nodes", static_cast<int>(shape.nodes));
  // The 8 are the entries the index held before the edit.
  EXPECT_EQ(shape.entries, 3500u + 8u);
  std::size_t seen = 0;
  forEachIndexEntry(s.pager(), s.def(), index, {}, [&](const LeafEntry& e) {
    // Adds 1 for an entry of this test and 0 for one that was there before, so the sum equals the
    // size of the set only if each added entry is still reachable.
    seen += added.count(wholeEntry(e));
    return true;
  });
  EXPECT_EQ(seen, added.size());
}

// The project's own tables: the reference row into a one-leaf primary key
// and into the middle of a two-level tree of 20,000 keys, then thousands
// more in random order.
TEST(IndexInsert, ThousandsOfKeysIntoTblTabel) {
  LORVANTA_REQUIRE_FIXTURES();
  for (auto [fixture, more] : {std::pair{"tblTabel-missing.mdb", 800}, {"big-multilevel.mdb", 200}}) {
    SCOPED_TRACE(fixture);
    Inserts s(fixture, u"tblTabel");
    const RealIndex& pk = s.def().realIndexes[0];
    std::uint32_t uniqueBefore = pk.uniqueKeyCount;
    s.insert(makeRow(s.def(), {{u"KdTab", text(u"06")}, {u"KdRec", text(u"455")},
                               {u"Uraian", text(u"Surat Setoran Pajak (SSP)")}, {u"Singkat", text(u"SSP")}}));
    s.checkAll();
    EXPECT_EQ(s.def().realIndexes[0].uniqueKeyCount, uniqueBefore + 1);
    // Reading the table again through the database shows that the counter reached the definition's
    // pages and not just the copy in memory.
    Table reread = s.db().table(u"tblTabel");
    EXPECT_EQ(reread.def.realIndexes[0].uniqueKeyCount, uniqueBefore + 1);
    std::mt19937 random(6);
    std::set<std::pair<std::u16string, std::u16string>> used;
    for (int i = 0; i < more; ++i) {
      // Makes keys such as A7 with Q512: one digit after the A, then a letter with a number from 0
      // to 9999.
      std::u16string kdTab = u"A" + std::u16string(1, static_cast<char16_t>(u'0' + random() % 10));
      std::u16string kdRec = std::u16string(1, static_cast<char16_t>(u'A' + random() % 26)) +
                             fromUtf8(std::to_string(random() % 10000));
      // The generator can yield the same pair twice, and the primary key would refuse the second,
      // so repeats are skipped. Fewer rows than the loop count may therefore go in.
      if (!used.insert({kdTab, kdRec}).second) continue;
      s.insert(makeRow(s.def(), {{u"KdTab", text(kdTab)}, {u"KdRec", text(kdRec)},
                                 {u"Uraian", text(u"Uraian " + kdRec)}}));
      if (i % 250 == 0) s.checkAll();
    }
    auto shapes = s.checkAll();
    EXPECT_EQ(shapes[0].depth, 2u);
    // New pages include those for rows as well as index pages. Integer division asks for more than
    // 3 with 800 rows, and for at least one with 200.
    EXPECT_GT(s.newPages(), more / 250u);
    s.checkWithTools();
  }
}

}  // namespace
}  // namespace lorvanta::jet

#include "fuzz/hostile_input.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/error.h"
#include "jet/format.h"
#include "jet/page_file.h"
#include "jet/query.h"
#include "jet/row.h"
#include "jet/verify.h"

namespace lorvanta::jet::hostile {

namespace {

// The passwords of the seed databases; a file that takes none of them still
// exercises the header and password checks.
constexpr const char16_t* kPasswords[] = {u"CopperLeafStorm", u"SomethingElse", u"password"};

// Tables and indexes looked at per input: enough for every real file, bounded for hostile ones.
constexpr std::size_t kMaxTables = 16;

// A read-only view of the input: no copy per password tried.
class BorrowedPageFile : public PageFile {
 public:
  explicit BorrowedPageFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() override { return bytes_.size(); }
  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
      throwError(ErrorKind::Io, "read past the end of the input");
    }
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
  }
  void write(std::uint64_t, std::span<const std::uint8_t>) override {
    throwError(ErrorKind::Io, "the input is read-only");
  }
  void truncate(std::uint64_t) override { throwError(ErrorKind::Io, "the input is read-only"); }
  void sync() override {}
  bool writable() const override { return false; }
  bool tryLockExclusive() override { return false; }
  void unlock() override {}

 private:
  std::span<const std::uint8_t> bytes_;
};

// Opens with the first password the file takes; null when it refuses all or is refused.
template <typename MakeFile>
std::unique_ptr<Database> openWithAnyPassword(MakeFile makeFile) {
  for (const char16_t* password : kPasswords) {
    try {
      return Database::open(makeFile(), password);
    } catch (const JetError& e) {
      if (e.kind() != ErrorKind::WrongPassword) return nullptr;
    }
  }
  return nullptr;
}

template <typename F>
void refusalIsFine(F f) {
  try {
    f();
  } catch (const JetError&) {
  }
}

void decodeMatches(Database& db, const QueryResult& result) {
  for (const auto& location : result.rows) {
    refusalIsFine([&] {
      if (auto row = rowAt(db.pager(), result.table.def, location)) {
        decodeRow(db.pager(), result.table.def, *row, LongValues::Read);
      }
    });
  }
}

void existenceQuery(Database& db) {
  SelectQuery query = parseQuery(u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'");
  for (QueryPlan plan : {QueryPlan::Index, QueryPlan::Scan}) {
    refusalIsFine([&] { decodeMatches(db, runQuery(db, query, plan)); });
  }
}

// What the inspect tool shows: the table list, each table's columns, rules and
// indexes; then a walk of each table's first indexed column, so that the index
// code of files without tblTabel is reached too.
void inspect(Database& db) {
  std::vector<CatalogEntry> tables;
  refusalIsFine([&] { tables = db.catalog().tables(true); });
  if (tables.size() > kMaxTables) tables.resize(kMaxTables);
  for (const auto& entry : tables) {
    refusalIsFine([&] {
      Table table = db.table(entry.name);
      for (const auto& column : table.def.columns) table.rulesFor(column);
      for (const auto& index : table.def.realIndexes) {
        if (index.columns.empty()) continue;
        const Column* column = table.def.columnByNumber(index.columns.front().columnNumber);
        if (!column) continue;
        SelectQuery query{entry.name, {{column->name, column->isText() ? u"06" : u"1"}}};
        refusalIsFine([&] { decodeMatches(db, runQuery(db, query, QueryPlan::Index, 8)); });
        break;
      }
    });
  }
}

// Lengths that are not whole pages are refused at once; the whole pages in
// front of such a tail are tried too, so that mutations which add or remove
// bytes still reach the structures.
std::span<const std::uint8_t> wholePages(std::span<const std::uint8_t> bytes) {
  return bytes.first(bytes.size() - bytes.size() % format::kPageSize);
}

void openAndQueryWhole(std::span<const std::uint8_t> bytes) {
  auto db = openWithAnyPassword([&] { return std::make_unique<BorrowedPageFile>(bytes); });
  if (!db) return;
  existenceQuery(*db);
  inspect(*db);
}

void insertAndVerifyWhole(std::span<const std::uint8_t> bytes) {
  MemoryPageFile* file = nullptr;
  auto db = openWithAnyPassword([&] {
    auto copy = std::make_unique<MemoryPageFile>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    file = copy.get();
    return copy;
  });
  if (!db) return;
  existenceQuery(*db);
  refusalIsFine([&] { verifyDatabase(*db); });
  // The file was only read: not one byte may have changed.
  if (!std::equal(bytes.begin(), bytes.end(), file->bytes().begin(), file->bytes().end())) {
    __builtin_trap();
  }
}

}  // namespace

void openAndQuery(std::span<const std::uint8_t> bytes) {
  openAndQueryWhole(bytes);
  if (bytes.size() % format::kPageSize != 0) openAndQueryWhole(wholePages(bytes));
}

void insertAndVerify(std::span<const std::uint8_t> bytes) {
  insertAndVerifyWhole(bytes);
  if (bytes.size() % format::kPageSize != 0) insertAndVerifyWhole(wholePages(bytes));
}

}  // namespace lorvanta::jet::hostile

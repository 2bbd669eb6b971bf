#include "fuzz/hostile_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/registration_row.h"
#include "jet/base/error.h"
#include "jet/base/format.h"
#include "jet/operation/database.h"
#include "jet/operation/query.h"
#include "jet/operation/row_insert.h"
#include "jet/operation/verify.h"
#include "jet/operation/verify_allocation.h"
#include "jet/operation/verify_whole_file.h"
#include "jet/page/random_access_file.h"
#include "jet/structure/row.h"

namespace lorvanta::jet::hostile {

namespace {

// The passwords of the seed databases; a file that takes none of them still
// exercises the header and password checks.
constexpr const char16_t* kPasswords[] = {u"CopperLeafStorm", u"SomethingElse", u"password"};

// Tables and indexes looked at per input: enough for every real file, bounded for hostile ones.
constexpr std::size_t kMaxTables = 16;
constexpr double kNow = 45000.5;  // an OLE date for Date()/Now() defaults

// A broken rule is a finding: said on stderr, then reported as a crash.
[[noreturn]] void finding(const char* rule, const std::string& detail = {}) {
  std::fprintf(stderr, "hostile input broke a rule: %s %s\n", rule, detail.c_str());
  std::abort();
}

// A read-only view of the input: no copy per password tried.
class BorrowedFile : public RandomAccessFile {
 public:
  explicit BorrowedFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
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

 private:
  std::span<const std::uint8_t> bytes_;
};

// Opens with the first password the file takes; null when it refuses all or is refused.
template <typename MakeFile>
std::unique_ptr<Database> openWithAnyPassword(MakeFile makeFile) {
  for (const char16_t* password : kPasswords) {
    try {
      return Database::open(std::make_unique<Pager>(makeFile()), password);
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
  auto db = openWithAnyPassword([&] { return std::make_unique<BorrowedFile>(bytes); });
  if (!db) return;
  existenceQuery(*db);
  inspect(*db);
}

void insertAndVerifyWhole(std::span<const std::uint8_t> bytes) {
  InMemoryFile* file = nullptr;
  auto db = openWithAnyPassword([&] {
    auto copy = std::make_unique<InMemoryFile>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    file = copy.get();
    return copy;
  });
  if (!db) return;
  existenceQuery(*db);
  // The insert checks only what it reads and changes (a whole-file check on
  // every insert would cost every page); the rules after it hold for a file
  // that passed the whole check.
  bool consistent = false;
  refusalIsFine([&] {
    CheckProgress quiet;
    const WholeFileReport whole = verifyWholeFile(*db, quiet);
    consistent = whole.ok();
    // One read of the pages must say what the two passes over them say.
    const VerifyReport tables = verifyDatabase(*db);
    const VerifyReport owners = verifyAllocation(*db, quiet, DataRows::DecodedByTablePass);
    if (whole.tables.problems != tables.problems || whole.allocation.problems != owners.problems) {
      finding("the whole-file check disagrees with its two passes run apart");
    }
  });
  auto unchanged = [&] {
    return std::equal(bytes.begin(), bytes.end(), file->bytes().begin(), file->bytes().end());
  };
  if (!unchanged()) finding("reading changed the file");

  Table table;
  NewRow row;
  try {
    table = db->table(u"tblTabel");
    row = startRow(table);
    using namespace registration_row;
    assignText(table, row, u"KdTab", std::u16string(kKdTab));
    assignText(table, row, u"KdRec", std::u16string(kKdRec));
    assignText(table, row, u"Uraian", std::u16string(kUraian));
    assignText(table, row, u"Singkat", std::u16string(kSingkat));
  } catch (const JetError&) {
    if (!unchanged()) finding("a refused assignment changed the file");
    return;
  }
  // The rows as they were, where they can be read: an insert that goes ahead
  // must leave each of them byte for byte, whatever else the file holds.
  std::map<RowLocation, std::vector<std::uint8_t>> earlier;
  bool rowsReadable = true;
  try {
    scanRows(db->pager(), table.def, [&](const RowBytes& r) {
      earlier.emplace(r.location, std::vector<std::uint8_t>(r.bytes.begin(), r.bytes.end()));
      return true;
    });
  } catch (const JetError&) {
    rowsReadable = false;
  }
  RowLocation added;
  try {
    added = insertRow(*db, table, row, kNow);
  } catch (const JetError& e) {
    if (!unchanged()) finding("a refused insert changed the file:", e.what());
    return;
  }

  const std::vector<std::uint8_t> result = file->bytes();
  db.reset();
  std::unique_ptr<Database> after;
  try {
    after = openWithAnyPassword([&] { return std::make_unique<BorrowedFile>(result); });
  } catch (const JetError& e) {
    finding("the file no longer opens after the insert:", e.what());
  }
  if (!after) finding("the file no longer takes its password after the insert");
  if (rowsReadable) {
    try {
      Table now = after->table(u"tblTabel");
      for (const auto& [location, bytes] : earlier) {
        auto row = rowAt(after->pager(), now.def, location);
        if (!row || !std::equal(bytes.begin(), bytes.end(), row->bytes.begin(), row->bytes.end())) {
          finding("the insert changed an earlier row at page", std::to_string(location.page));
        }
      }
    } catch (const JetError& e) {
      finding("an earlier row cannot be read after the insert:", e.what());
    }
  }

  if (!consistent) return;
  // From a file that passed the checks, the insert must make one that passes
  // them too, and both ways of asking must find the new row.
  VerifyReport report = verifyTable(*after, u"tblTabel");
  VerifyReport allocation = verifyAllocation(*after);
  if (!report.ok()) finding("the table fails its check after the insert:", report.problems.front());
  if (!allocation.ok()) finding("allocation fails its check after the insert:", allocation.problems.front());
  SelectQuery query = parseQuery(u"Select * From tblTabel Where KdTab = '06' And KdRec = '455'");
  for (QueryPlan plan : {QueryPlan::Automatic, QueryPlan::Scan}) {
    QueryResult found = runQuery(*after, query, plan);
    if (std::find(found.rows.begin(), found.rows.end(), added) == found.rows.end()) {
      finding("the new row is not found by", found.method);
    }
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

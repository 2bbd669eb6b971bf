#include "jet/create/create_grow.h"

#include <algorithm>

#include "common/registration_row.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/create/create_bulk_insert.h"
#include "jet/create/create_global_window.h"
#include "jet/create/create_header.h"
#include "jet/operation/open_for_update.h"
#include "jet/operation/row_insert.h"

namespace lorvanta::jet::create {

namespace {

using namespace format;

// Five letters for `n`: unique per n below 26^5, never digits (so never a
// code of the reference rows, nor 06/455).
std::u16string letters(std::uint64_t n) {
  std::u16string s(5, u'A');
  for (int i = 4; i >= 0; --i, n /= 26) s[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'A' + n % 26);
  return s;
}

// One value per column for generated row `n`: text filled to its size (the
// last letters of the row's code where the column is short), numbers from n.
Row generatedRow(const TableDef& def, std::uint64_t n) {
  Row row;
  for (const Column& c : def.columns) {
    Value v;
    v.type = c.type;
    v.null = false;
    const auto i = static_cast<std::int64_t>(n);
    switch (c.type) {
      case kTypeText: {
        std::u16string code = letters(n);
        const std::size_t size = std::max<std::size_t>(1, c.length / 2);
        v.text = size < code.size() ? code.substr(code.size() - size) : code + std::u16string(size - code.size(), u'x');
        break;
      }
      case kTypeBoolean: v.integer = i % 2; break;
      case kTypeByte: v.integer = i % 256; break;
      case kTypeInteger: v.integer = i % 32768; break;
      case kTypeLong: v.integer = c.autonumber() ? 0 : i % 2147483647; v.null = c.autonumber(); break;
      case kTypeCurrency: v.integer = i * 10000; break;
      case kTypeSingle:
      case kTypeDouble: v.real = static_cast<double>(i); break;
      case kTypeDateTime: v.real = 40000.0 + static_cast<double>(i % 3000); break;
      default: v.null = true; break;
    }
    row.push_back(std::move(v));
  }
  return row;
}

// Generated rows numbered on from what the table holds, so that a second
// growth of the same file does not repeat the first one's keys.
struct Generator {
  TableDef def;
  std::uint64_t next = 0;
  RowSource take(std::uint64_t count) {
    return [this, count](Row& out) mutable {
      if (count == 0) return false;
      --count;
      out = generatedRow(def, next++);
      return true;
    };
  }
};

Generator generatorFor(const std::filesystem::path& path, const std::u16string& password, const std::u16string& table) {
  Generator g;
  g.def = openForUpdate(path, password)->table(table).def;
  g.next = 1000000 + g.def.rowCount;
  return g;
}

}  // namespace

std::uint64_t growRows(const std::filesystem::path& path, const std::u16string& password,
                       const std::u16string& table, std::uint64_t rows) {
  Generator g = generatorFor(path, password, table);
  return insertRows(path, password, table, g.take(rows));
}

std::uint64_t growToSize(const std::filesystem::path& path, const std::u16string& password,
                         const std::u16string& table, std::uint64_t bytes, GlobalMapGrowth growth) {
  Generator g = generatorFor(path, password, table);
  std::uint64_t added = 0;
  std::uint64_t step = 1000;
  std::uint64_t perRow = 0;
  while (std::filesystem::file_size(path) < bytes) {
    if (growth == GlobalMapGrowth::Slide) {
      // No step may outrun the window, or the engine would lengthen the row.
      const std::uint64_t room = std::uint64_t{keepGlobalMapWindowAhead(path, password)} * kPageSize;
      step = std::min(step, perRow ? std::max<std::uint64_t>(1, room / perRow / 2) : 50);
    }
    const std::uint64_t before = std::filesystem::file_size(path);
    const std::uint64_t n = insertRows(path, password, table, g.take(step));
    added += n;
    const std::uint64_t grown = std::filesystem::file_size(path) - before;
    if (n == 0) break;
    // The next step aims at the target from what a row has cost so far.
    perRow = std::max<std::uint64_t>({perRow, 1, grown / n});
    const std::uint64_t left = bytes > before + grown ? bytes - before - grown : 0;
    step = std::clamp<std::uint64_t>(left / perRow + 1, 1, 50000);
  }
  return added;
}

namespace {

struct Trial {
  bool newDataPage = false, newIndexPage = false;
  RowLocation at;
  std::uint32_t pageFree = 0;  // free bytes left on the page the row went to
};

NewRow textRow(const Table& t, const std::u16string& kdRec, const std::u16string& uraian, const std::u16string& singkat) {
  NewRow row = startRow(t);
  assignText(t, row, u"KdTab", u"06");
  assignText(t, row, u"KdRec", kdRec);
  assignText(t, row, u"Uraian", uraian);
  assignText(t, row, u"Singkat", singkat);
  return row;
}

// Inserts the row and looks at what it took; commits only when asked.
Trial tryRow(Database& db, Table& t, const NewRow& row, bool keep) {
  Pager& pager = db.pager();
  RowBatch batch(db, t, oleDateNow());
  const std::uint32_t before = pager.pageCount();
  Trial trial;
  trial.at = batch.insert(row);
  for (std::uint32_t p = before; p < pager.pageCount(); ++p) {
    const std::uint8_t type = (*pager.page(p))[0];
    if (type == kPageData) trial.newDataPage = true;
    // Index pages take their type when the tree is staged, at commit.
    if (type == 0 || type == kPageIndexLeaf || type == kPageIndexNode) trial.newIndexPage = true;
  }
  trial.pageFree = ByteView(*pager.page(trial.at.page), trial.at.page).u16(kDataFreeSpace);
  if (keep) batch.commit();
  else batch.rollback();
  return trial;
}

std::u16string codeFor(std::uint64_t n, std::size_t suffix) {
  static const char16_t digits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::u16string s = u"455";
  for (std::size_t i = 0; i < suffix; ++i, n /= 36) s += digits[n % 36];
  return s;
}

}  // namespace

std::uint64_t fillForRegistration(const std::filesystem::path& path, const std::u16string& password,
                                  const std::u16string& table) {
  std::unique_ptr<Database> opened = openForUpdate(path, password);
  Table t = opened->table(table);
  using namespace registration_row;
  const NewRow registration = textRow(t, std::u16string(kKdRec), std::u16string(kUraian), std::u16string(kSingkat));
  // What the registration's row and the smallest filler row take on a page.
  const Trial reg = tryRow(*opened, t, registration, false);
  auto rowSize = [&](const Trial& r) {
    const std::uint32_t was = r.newDataPage ? kPageSize - kDataRowOffsets
                                            : ByteView(*opened->pager().page(r.at.page), r.at.page).u16(kDataFreeSpace);
    return was - r.pageFree;
  };
  const std::uint32_t regSize = rowSize(reg);
  std::uint64_t code = 0, added = 0;
  // How many more rows with five-character codes leave no room in the key's
  // leaf for the registration's entry: the smallest count after which its
  // insert needs a new key page (binary search over trial batches).
  auto rowsUntilLeafFull = [&](std::uint64_t high) {
    Database& db = *opened;
    Pager& pager = db.pager();
    auto full = [&](std::uint64_t f) {
      RowBatch batch(db, t, oleDateNow());
      bool split = false;
      auto add = [&](const NewRow& row) {
        const std::uint32_t before = pager.pageCount();
        batch.insert(row);
        for (std::uint32_t p = before; p < pager.pageCount(); ++p) split = split || (*pager.page(p))[0] != kPageData;
      };
      for (std::uint64_t i = 0; i < f && !split; ++i) add(textRow(t, codeFor(code + i, 2), u"F", u"F"));
      if (!split) add(registration);
      batch.rollback();
      return split;
    };
    std::uint64_t low = 0;
    while (!full(high) && high < 1000) high *= 2;
    while (low < high) {
      const std::uint64_t mid = (low + high) / 2;
      if (full(mid)) high = mid;
      else low = mid + 1;
    }
    return low;
  };
  std::uint64_t left = rowsUntilLeafFull(64);
  const Trial small = tryRow(*opened, t, textRow(t, codeFor(code, 2), u"F", u"F"), false);
  const std::uint32_t smallSize = rowSize(small);
  std::uint32_t room = small.newDataPage ? kPageSize - kDataRowOffsets : small.pageFree + smallSize;
  for (;;) {
    const Trial now = tryRow(*opened, t, registration, false);
    if (now.newDataPage && now.newIndexPage) return added;
    if (now.newIndexPage) break;
    if (left <= 8) left = rowsUntilLeafFull(left + 1);
    // Spread what the data page still holds over the rows the leaf takes,
    // leaving less than the registration's row needs.
    const std::uint64_t m = std::max<std::uint64_t>(1, left);
    const std::int64_t target = static_cast<std::int64_t>(room) - static_cast<std::int64_t>(regSize) / 2;
    std::int64_t each = target / static_cast<std::int64_t>(m);
    std::int64_t extra = each - static_cast<std::int64_t>(smallSize);
    if (static_cast<std::int64_t>(m * smallSize) > target) extra = 99;  // rows spill onto a new page anyway
    const auto uraian = static_cast<std::size_t>(std::clamp<std::int64_t>(extra, 0, 99)) + 1;
    Trial put;
    bool placed = false;
    // A shorter code where the five-character one would split the leaf.
    for (std::size_t suffix : {2u, 1u}) {
      const NewRow row = textRow(t, codeFor(code, suffix), std::u16string(uraian, u'F'), u"F");
      try {
        if (tryRow(*opened, t, row, false).newIndexPage) continue;
      } catch (const JetError&) {
        continue;  // a code used before
      }
      put = tryRow(*opened, t, row, true);
      placed = true;
      break;
    }
    ++code;
    if (!placed) break;
    ++added;
    left = left > 0 ? left - 1 : 0;
    room = put.pageFree;
  }
  throwError(ErrorKind::Unsupported, "The primary-key leaf filled before the data page; the file could not be made.");
}

}  // namespace lorvanta::jet::create

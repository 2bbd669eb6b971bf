/*
 * Works out and applies the index entries for new table rows. planEntry turns a row into one key
 * per real index and refuses what it cannot encode with certainty, probeTree looks for a duplicate
 * in the tree, and planEntries runs both over the indexes. TableIndexes::add needs all of that to
 * succeed before it appends the row pointer and inserts; stage then passes on the changed trees.
 * The vector of trees is the shared state: a tree opened by check or add is used again, so later
 * rows are tested against entries added earlier.
 */
#include "jet/operation/index_insert.h"

#include <array>
#include <cmath>
#include <memory>

#include "common/utf16.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/structure/column_type.h"
#include "jet/structure/index_key.h"
#include "jet/structure/index_page_write.h"
#include "jet/structure/index_tree_edit.h"

namespace lorvanta::jet {

using namespace format;

namespace {

constexpr std::uint8_t kKnownIndexFlags = kIndexUnique | kIndexIgnoreNulls | kIndexRequired | 0x80;
// Applies to the key alone; the four bytes of the row pointer come on top.
constexpr std::size_t kMaxKeyBytes = 255;
// The largest page number that fits the three bytes an entry has for it.
constexpr std::uint32_t kMaxRowPointerPage = 0xFFFFFF;

// Characters whose General-order key bytes occur in indexes Access wrote:
// 'S' one one-byte weight, 'W' a two-byte code or two weights (the position
// of a later accent or ignored character is then not known for certain),
// 'A' accented, 'U' ignored in the primary part.
constexpr auto kTrusted = [] {
  std::array<char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = 'S';
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 32] = 'S';
  for (int c : {0x20, 0x26, 0x28, 0x29, 0x2C, 0x2E, 0x2F}) t[c] = 'S';
  for (int c : {0x5F, 0x7B, 0x7D, 0x7E, 0xDF}) t[c] = 'W';
  for (int c : {0x03, 0x27, 0x2D}) t[c] = 'U';
  for (int c : {0xC5, 0xD3, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9, 0xEA, 0xED, 0xF3, 0xF4,
                0xF6, 0xF8, 0xFC}) {
    t[c] = 'A';
  }
  return t;
}();

// The key has no row pointer yet; add appends it. index also serves add as the position in trees_,
// entries and realIndexes, so a real index's number must equal its place in the definition.
struct PlannedEntry {
  std::uint32_t index = 0;  // real index number
  std::string where;
  KeyBytes key;
  bool allNull = false;
  bool skip = false;  // an all-Null key of an "ignore nulls" index
};

// Several logical indexes can share one real index, and all their names are given: A and B become
// 'A' / 'B'. Each step leaves the last quote open and the end closes it; without any name the
// number is used.
std::string describeIndex(const Table& table, const RealIndex& index) {
  std::string names;
  for (const auto& l : table.def.logicalIndexes) {
    if (l.realIndex != index.number) continue;
    names += (names.empty() ? "'" : "' / '") + toUtf8(l.name);
  }
  names = names.empty() ? std::to_string(index.number) : names + "'";
  return "index " + names + " of table '" + toUtf8(table.entry.name) + "'";
}

[[noreturn]] void refuse(const std::string& where, const std::string& why) {
  throwError(ErrorKind::Unsupported, "The " + where + " cannot be kept exactly: " + why + ".");
}

std::string columnName(const Column& c) { return "'" + toUtf8(c.name) + "'"; }

// The definition alone: flags, column types, order and sort order.
void checkDefinition(const TableDef& t, const RealIndex& index, const std::string& where) {
  if (index.flags & ~kKnownIndexFlags) {
    refuse(where, "its flags (" + std::to_string(index.flags) + ") hold bits never seen in Jet files");
  }
  if (index.columns.empty()) refuse(where, "it has no columns");
  for (const auto& ic : index.columns) {
    const Column* c = t.columnByNumber(ic.columnNumber);
    if (!c) refuse(where, "it names a column the table does not have");
    // Text columns pass this test because they are judged by sort order below and by each value's
    // characters in planEntry.
    if (!keyEncodable(*c, ic.ascending) && !c->isText()) {
      refuse(where, "keys of column " + columnName(*c) + " (" + columnTypeName(c->type) + ") are not verified");
    }
    if (c->isText() &&
        (c->sortOrderLcid != kGeneralSortLcid || c->sortOrderVersion != 0)) {
      refuse(where, "column " + columnName(*c) + " uses another sort order (" +
                        std::to_string(c->sortOrderLcid) + " version " +
                        std::to_string(c->sortOrderVersion) + ") than General");
    }
  }
}

// Finds the position from the column's address, so c must be an element of t.columns itself and
// not a copy.
const Value& valueOf(const TableDef& t, const Row& row, const Column& c) {
  auto i = static_cast<std::size_t>(&c - t.columns.data());
  if (i >= row.size()) {
    throwError(ErrorKind::Unsupported, "The row has " + std::to_string(row.size()) +
                                           " values; column " + columnName(c) + " has none.");
  }
  return row[i];
}

// Joins the encoded segments of the index's columns in index order. A Null also gets a segment,
// and allNull survives only if every column is Null, so a partly Null key is entered even in an
// index that ignores nulls.
PlannedEntry planEntry(const Table& table, const RealIndex& index, const Row& row) {
  const TableDef& t = table.def;
  PlannedEntry plan;
  plan.index = index.number;
  plan.where = describeIndex(table, index);
  checkDefinition(t, index, plan.where);
  bool allNull = true;
  for (const auto& ic : index.columns) {
    // Safe to dereference, since checkDefinition has already refused an index that names an
    // unknown column.
    const Column& c = *t.columnByNumber(ic.columnNumber);
    const Value& v = valueOf(t, row, c);
    if (v.null) {
      if (index.required()) {
        throwError(ErrorKind::Unsupported, "The " + plan.where + " requires a value in column " +
                                               columnName(c) + ", which is Null.");
      }
    } else {
      allNull = false;
      if (c.isText() && !trustedKeyText(v.text)) {
        refuse(plan.where, "the text in column " + columnName(c) +
                               " holds a character whose key bytes are not known for certain");
      }
      if ((c.type == kTypeSingle || c.type == kTypeDouble || c.type == kTypeDateTime) && !std::isfinite(v.real)) {
        refuse(plan.where, "the number in column " + columnName(c) + " is not finite");
      }
    }
    KeyBytes segment;
    try {
      segment = encodeSegment(c, v, ic.ascending);
    } catch (const JetError& e) {
      refuse(plan.where, e.what());
    }
    plan.key.insert(plan.key.end(), segment.begin(), segment.end());
  }
  if (plan.key.size() > kMaxKeyBytes) {
    refuse(plan.where, "its key is " + std::to_string(plan.key.size()) + " bytes long");
  }
  if (allNull && index.ignoreNulls()) {
    plan.skip = true;
    return plan;
  }
  // A foreign key whose columns are all Null refers to no row, so it needs no lookup in the other
  // table and is let through.
  for (const auto& l : t.logicalIndexes) {
    if (l.realIndex == index.number && l.type == kLogicalIndexForeignKey &&
        l.relationshipSide == 2 && !allNull) {
      refuse(plan.where, "it is the foreign key '" + toUtf8(l.name) +
                             "' into another table, whose referential integrity is not checked here");
    }
  }
  plan.allNull = allNull;
  return plan;
}

// Reads and checks the pages where the key goes; a unique index also rules
// out an entry with the same key bytes.
void probeTree(IndexTreeEdit& tree, const RealIndex& index, const PlannedEntry& plan) {
  // Four zero bytes are the lowest possible row pointer, so the probe sorts before every real
  // entry with the same key. If the key exists, its first entry is therefore the neighbour after
  // the probe. Only keys that are entirely Null may repeat in a unique index.
  KeyBytes probe = plan.key;
  probe.insert(probe.end(), 4, 0x00);
  IndexNeighbours n = tree.neighbours(probe);
  if (index.unique() && !plan.allNull && n.after &&
      std::ranges::equal(entryKey(*n.after, true), plan.key)) {
    throwError(ErrorKind::Unsupported,
               "The value is already in the " + plan.where + ", which allows each value once.");
  }
}

// Every check of every index; a tree is opened when first needed and stays
// open for the insert (and for the next rows of the same transaction).
std::vector<PlannedEntry> planEntries(Pager& pager, const Table& table, const Row& row,
                                      std::vector<std::unique_ptr<IndexTreeEdit>>& trees) {
  if (row.size() != table.def.columns.size()) {
    throwError(ErrorKind::Unsupported, "The row has " + std::to_string(row.size()) + " values for " +
                                           std::to_string(table.def.columns.size()) + " columns.");
  }
  trees.resize(table.def.realIndexes.size());
  std::vector<PlannedEntry> plans;
  for (std::size_t i = 0; i < table.def.realIndexes.size(); ++i) {
    const RealIndex& index = table.def.realIndexes[i];
    plans.push_back(planEntry(table, index, row));
    if (plans.back().skip) continue;
    if (!trees[i]) trees[i] = std::make_unique<IndexTreeEdit>(pager, table.def, index, plans.back().where);
    probeTree(*trees[i], index, plans.back());
  }
  return plans;
}

}  // namespace

// Cuts to 255 characters before dropping trailing blanks, so blanks that end up last through the
// cut go as well. Empty text is accepted. Order matters: "é_" passes, but "_é" fails, because the
// underscore makes the position of the accent after it uncertain.
bool trustedKeyText(std::u16string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  bool positionsUncertain = false;
  for (char16_t ch : text) {
    if (ch > 0xFF || kTrusted[ch] == 0) return false;
    char kind = kTrusted[ch];
    if ((kind == 'A' || kind == 'U') && positionsUncertain) return false;
    if (kind == 'W') positionsUncertain = true;
  }
  return true;
}

// The trees live only for this call and are neither inserted into nor staged, so the checks leave
// no change behind.
void checkIndexInsert(Pager& pager, const Table& table, const Row& row) {
  std::vector<std::unique_ptr<IndexTreeEdit>> trees;
  planEntries(pager, table, row, trees);
}

void stageIndexInsert(Pager& pager, Table& table, const Row& row, RowLocation where,
                      PageAllocator& allocator) {
  TableIndexes indexes(pager, table);
  indexes.add(row, where, allocator);
  indexes.stage();
}

TableIndexes::TableIndexes(Pager& pager, Table& table) : pager_(pager), table_(table) {}

TableIndexes::~TableIndexes() = default;

void TableIndexes::check(const Row& row) { planEntries(pager_, table_, row, trees_); }

void TableIndexes::add(const Row& row, RowLocation where, PageAllocator& allocator) {
  // Page 0 is no valid target, and a page above the limit would lose its high bits in the
  // three-byte pointer.
  if (where.page == 0 || where.page > kMaxRowPointerPage) {
    throwError(ErrorKind::Unsupported, "A row on page " + std::to_string(where.page) +
                                           " cannot be pointed at from an index.");
  }
  // Every check for every index first, so that a refusal changes nothing.
  std::vector<PlannedEntry> plans = planEntries(pager_, table_, row, trees_);
  // The real row pointer may lead to another leaf (runs of equal keys):
  // read and check it, and whether the key is new, before changing anything.
  std::vector<KeyBytes> entries(plans.size());
  std::vector<bool> newKey(plans.size(), false);
  for (const PlannedEntry& plan : plans) {
    if (plan.skip) continue;
    KeyBytes& entry = entries[plan.index];
    entry = plan.key;
    // The page goes in high byte first, so byte order follows page order among equal keys: page
    // 0x012345, row 7 gives 01 23 45 07.
    entry.push_back(static_cast<std::uint8_t>(where.page >> 16));
    entry.push_back(static_cast<std::uint8_t>(where.page >> 8));
    entry.push_back(static_cast<std::uint8_t>(where.page));
    entry.push_back(where.row);
    IndexNeighbours n = trees_[plan.index]->neighbours(entry);
    auto sameKey = [&](const std::optional<KeyBytes>& e) {
      return e && std::ranges::equal(entryKey(*e, true), plan.key);
    };
    // Equal keys lie side by side, ordered by row pointer. The new entry can land before, after or
    // inside such a run, so both neighbours must differ before the key counts as new.
    newKey[plan.index] = !sameKey(n.before) && !sameKey(n.after);
    // Tested in this loop because the next one writes the counter after inserting, when a refusal
    // would come too late.
    if (table_.def.realIndexes[plan.index].statsOffset + 8 > table_.def.buffer.size()) {
      throwCorrupt("the index statistics lie outside the table definition", table_.def.page,
                   table_.def.realIndexes[plan.index].statsOffset);
    }
  }
  for (const PlannedEntry& plan : plans) {
    if (plan.skip) continue;
    trees_[plan.index]->insert(entries[plan.index], allocator);
    if (newKey[plan.index]) {
      // Jet counts distinct keys upwards and never down; the row count beside it is left alone.
      RealIndex& index = table_.def.realIndexes[plan.index];
      ++index.uniqueKeyCount;
      // The count is kept twice, in the RealIndex and in the raw definition bytes; both must
      // change together.
      putU32(&table_.def.buffer[index.statsOffset + 4], index.uniqueKeyCount);
    }
  }
}

void TableIndexes::stage() {
  for (auto& tree : trees_) {
    // The slot is empty when every row so far was skipped for this index, so nothing was opened.
    if (tree) tree->stage();
  }
}

}  // namespace lorvanta::jet

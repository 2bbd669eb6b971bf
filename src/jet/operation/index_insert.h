// Keeping a table's indexes right when a row is inserted: first every check
// for every real index (nothing written), then one entry per real index in
// key order, with splits and the per-index statistics.
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "jet/operation/table.h"
#include "jet/page/pager.h"
#include "jet/structure/index_tree_edit.h"
#include "jet/structure/page_allocator.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

// Reads only. Throws JetError naming the index (by its logical name(s)) when
// the row's key duplicates an existing key of a unique index (compared as key
// bytes of the General order, so case and trailing blanks do not make keys
// different), when a required or primary-key index gets a Null, or when an
// index cannot be kept exactly (another sort order, a character whose key
// bytes are not known for certain, a descending column other than Long, a
// page that fails its checks, a foreign key into another table, ...).
// "Ignore nulls" indexes skip all-Null keys.
void checkIndexInsert(Pager& pager, const Table& table, const Row& row);

// Adds the row's entry at `where` to every real index of the table (after
// the checks above): stages the changed pages, takes new pages for splits
// from `allocator`, keeps every root page number, and updates the per-index
// unique-key counters in table.def.buffer (the caller writes the TDEF back).
void stageIndexInsert(Pager& pager, Table& table, const Row& row, RowLocation where,
                      PageAllocator& allocator);

// The indexes of one table across the rows of one transaction: each tree is
// read once and kept, entries go in row by row, and the changed pages reach
// the pager at stage(). `table` must outlive this and keep its definition
// (the trees refer to its indexes).
class TableIndexes {
 public:
  TableIndexes(Pager& pager, Table& table);
  ~TableIndexes();
  TableIndexes(const TableIndexes&) = delete;
  TableIndexes& operator=(const TableIndexes&) = delete;

  // As checkIndexInsert, against the entries added so far.
  void check(const Row& row);
  // As stageIndexInsert, but the pages stay here until stage(); a refusal
  // (every check comes first) changes nothing.
  void add(const Row& row, RowLocation where, PageAllocator& allocator);
  void stage();

 private:
  Pager& pager_;
  Table& table_;
  std::vector<std::unique_ptr<IndexTreeEdit>> trees_;  // per real index, opened when first needed
};

// Whether every character of a text key value has key bytes seen in indexes
// that Access wrote (and in an order whose positions are known).
bool trustedKeyText(std::u16string_view text);

}  // namespace lorvanta::jet

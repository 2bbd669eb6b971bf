// Checks of one page at a time, shared by `jetdb verify` (verify.cpp,
// verify_allocation.cpp) and by the insert, which runs them on the pages it
// has read and is about to rewrite (rewrite_check.h, append_check.h). Each
// says what is wrong, with the page; empty when nothing is.
//
// What is damage, and what only looks like it. The insert refuses a file as
// damaged only for what verify reports too; verify sees more (it reads every
// page). Layouts on the right are valid and are read and extended as they are.
//
//   damage (why)                                   valid look-alikes
//   page 1 not a data page of its own, row table   row 0 inline from page 0 (Access,
//     or free space wrong, row 0 missing, short,     this program), inline from any
//     deleted or of type > 1 (its rows would be      multiple of 8 (another writer slides
//     taken for the file's free pages)               it), 69 to 113+ bytes (Access
//                                                    lengthens it), a reference row
//   a table's, index's or long-value column's      the global map's bits past the end,
//     map lists a page at or past the end (the       either way (Access leaves them clear:
//     file lost its last pages: a new page there     "in use" though nothing is there);
//     would have two owners)                         pages outside an inline window
//   a reference map's slot names a page past the   0, or junk at 2^31 or more, in an
//     end, or one that is no usage bitmap page       unused slot
//   an owned page marked free in the global map,   leaked pages: zero pages, unowned
//     or owned twice (verify)                        bitmap pages, old pages of dropped
//                                                    tables, types 8 and 9
//   a data page of the table: wrong type or        free-space map as a hint (pages in it
//     owner, row table outside the page, free        with little room, full pages not in
//     space that is not what its rows leave, a       it); pages whose owner field names a
//     row that does not decode                       table but that no map lists
//   an index page: links past the file, previous   foreign-key indexes sharing another
//     or next not in the index's map, entries out    index's pages; prefix-compressed
//     of order, an entry whose row is gone or        leaves; keys counting an expanding
//     whose key is not its row's                     letter (ß, Æ, Þ) as one or two places
//   a page of map, catalog or long-value rows
//     whose row table does not hold
//   a user table's row count in its definition     system tables' counts (Jet keeps them
//     not its number of rows (verify)                lazily)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

// Page 1 as the global usage map: a data page of its own (owner 1) whose row
// table and free space hold, and whose row 0 is a live map, inline (its
// window at any start page: other writers slide it forward) or by reference.
std::optional<std::string> globalMapPageProblem(const PageData& image);

// The free space a data page records against what its rows leave.
std::optional<std::string> freeSpaceProblem(const PageData& image, std::uint32_t page);

// A data page of the table: type, owner, row offset table, free space, and
// (unless `decodeRows` is false: a pass that decodes them itself) every row
// stored on it decodes (long values are not followed).
std::vector<std::string> dataPageProblems(Pager& pager, const TableDef& table, const PageData& image,
                                          std::uint32_t page, bool decodeRows = true);

// The key an index gives the row, or nothing when the index's columns
// cannot be encoded exactly.
std::optional<KeyBytes> rowKey(const TableDef& table, const RealIndex& index, const Row& row, Expansions expansions);

// The same into `key` (its storage reused); false where rowKey gives nothing.
bool rowKeyInto(KeyBytes& key, const TableDef& table, const RealIndex& index, const Row& row, Expansions expansions);

// A leaf entry against the row it points at (nullptr: no live row there);
// the key is compared where the index's columns can be encoded.
std::optional<std::string> entryProblem(const TableDef& table, const RealIndex& index, const LeafEntry& entry,
                                        const Row* row);

// The pages an index page links to (previous, next, tail, children) lie in the file.
std::vector<std::string> indexLinkProblems(const IndexPageView& page, std::uint32_t pageCount);

// The same for the header's links alone (a leaf's are all it has).
std::vector<std::string> headerLinkProblems(const IndexPageHeader& page, std::uint32_t pageCount);

// The previous and next pages of an index page, where they lie in the file,
// are pages of its index: `inMap` tells, or has nothing where telling would
// cost a read the caller will not pay.
std::vector<std::string> indexSiblingProblems(const IndexPageHeader& page, std::uint32_t pageCount,
                                              const std::function<std::optional<bool>(std::uint32_t)>& inMap);

}  // namespace lorvanta::jet

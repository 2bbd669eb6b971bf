// Checks of one page at a time, shared by `jetdb verify` (verify.cpp,
// verify_allocation.cpp) and by the insert, which runs them on every page it
// is about to rewrite (rewrite_check.h). Each says what is wrong, with the
// page; empty when nothing is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jet/structure/index_page.h"
#include "jet/structure/row.h"

namespace lorvanta::jet {

// The free space a data page records against what its rows leave.
std::optional<std::string> freeSpaceProblem(const PageData& image, std::uint32_t page);

// A data page of the table: type, owner, row offset table, free space, and
// every row stored on it decodes (long values are not followed).
std::vector<std::string> dataPageProblems(Pager& pager, const TableDef& table, const PageData& image,
                                          std::uint32_t page);

// The key an index gives the row, or nothing when the index's columns
// cannot be encoded exactly.
std::optional<KeyBytes> rowKey(const TableDef& table, const RealIndex& index, const Row& row, Expansions expansions);

// A leaf entry against the row it points at (nullptr: no live row there);
// the key is compared where the index's columns can be encoded.
std::optional<std::string> entryProblem(const TableDef& table, const RealIndex& index, const LeafEntry& entry,
                                        const Row* row);

// The pages an index page links to (previous, next, tail, children) lie in the file.
std::vector<std::string> indexLinkProblems(const IndexPageView& page, std::uint32_t pageCount);

}  // namespace lorvanta::jet

// Before a commit of rows into a table: every page the commit rewrites (not
// those it appends), and every other page the insert has read on its way, is
// checked as `jetdb verify` checks it, on the bytes the file holds now.
// Writing into a damaged page, or beside one, would spread the damage (a row
// placed by a broken offset table, a leaf that links past the file, entries
// that point at rows that are gone, a full data page of the wrong type). The
// pages read are checked with what is at hand only: an entry's row where its
// page is, a page's index where that index's map is, so the check costs no
// page reads beyond the rewritten pages' map bits, whatever the table's size.
#pragma once

#include "jet/operation/table.h"
#include "jet/page/pager.h"

namespace lorvanta::jet {

// Throws JetError(Corrupt) describing the first damaged page; nothing is written.
void checkPagesRead(Pager& pager, const Table& table);

}  // namespace lorvanta::jet

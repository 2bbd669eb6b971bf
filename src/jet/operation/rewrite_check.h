// Before a commit of rows into a table: every page the commit rewrites (not
// those it appends) is checked as `jetdb verify` checks it, on the bytes the
// file holds now. Writing into a damaged page would spread the damage (a row
// placed by a broken offset table, a leaf that links past the file, entries
// that point at rows that are gone). Only those pages are read, and an
// entry's row is looked at only where its page is already at hand, so the
// check costs no page reads whatever the size of the table.
#pragma once

#include "jet/operation/table.h"
#include "jet/page/pager.h"

namespace lorvanta::jet {

// Throws JetError(Corrupt) describing the first damaged page; nothing is written.
void checkPagesToRewrite(Pager& pager, const Table& table);

}  // namespace lorvanta::jet

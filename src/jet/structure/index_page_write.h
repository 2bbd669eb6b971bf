// Writing index pages back: the inverse of readIndexPage, laid out as Access
// lays them out (header, entry-end bitmap, shared-prefix compression, free
// space), so that a page read and written again comes out byte for byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/page/pager.h"
#include "jet/structure/index_page.h"

namespace lorvanta::jet {

// Key bytes of an entry: a leaf entry without its row pointer, a node entry
// without its row pointer and child page.
std::span<const std::uint8_t> entryKey(std::span<const std::uint8_t> entry, bool leaf);

// Entries ordered as Jet orders them: key bytes, then the row pointer.
// Node entries are compared without their child page.
bool entryLess(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, bool leaf);

// Longest prefix the page may share: the common prefix of the key bytes of its
// first and last entries (entries are sorted, so every entry has it). Never
// reaches into a row pointer.
std::uint16_t sharedPrefixLimit(const std::vector<KeyBytes>& entries, bool leaf);

// Bytes the entries take in the entry area with prefix length `prefix`.
std::size_t storedSize(const std::vector<KeyBytes>& entries, std::uint16_t prefix);

// Picks the prefix length for the page's entries as they are now: the page's
// current one while the entries still share it, lowered when they do not,
// raised to the limit only when a leaf would not fit otherwise. Returns
// false (and leaves the page alone) when the entries do not fit at all.
bool choosePrefix(IndexPage& page);

// Serialises `page` (entries whole, prefixLength chosen) into `out`: header,
// bitmap, entries; bytes past the last entry cleared. Fills page.ends and
// page.freeSpace. Throws JetError when the entries do not fit.
void writeIndexPage(PageData& out, IndexPage& page);

}  // namespace lorvanta::jet

/*
 * Turns an index page held as whole entries back into page bytes. Entries must already stand in
 * entryLess order, since the first and last keys alone then tell how much of the key is shared.
 * choosePrefix settles page.prefixLength first; writeIndexPage tests that choice again, throws
 * before touching the output if it does not hold, and brings ends, prefixLength and freeSpace into
 * line with the bytes written.
 */
#include "jet/structure/index_page_write.h"

#include <algorithm>
#include <string>

#include "jet/base/bytes.h"
#include "jet/base/error.h"

namespace lorvanta::jet {

using namespace format;

namespace {

constexpr std::size_t kRowPointer = 4;
constexpr std::size_t kChildPointer = 4;

}  // namespace

std::span<const std::uint8_t> entryKey(std::span<const std::uint8_t> entry, bool leaf) {
  std::size_t tail = kRowPointer + (leaf ? 0 : kChildPointer);
  return entry.first(entry.size() >= tail ? entry.size() - tail : 0);
}

bool entryLess(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, bool leaf) {
  // Both entries must be at least as long as their tail, because the lengths are subtracted
  // without a test here, unlike in entryKey.
  std::size_t tail = leaf ? 0 : kChildPointer;
  a = a.first(a.size() - tail);
  b = b.first(b.size() - tail);
  auto ka = a.first(a.size() - kRowPointer), kb = b.first(b.size() - kRowPointer);
  auto [ia, ib] = std::ranges::mismatch(ka, kb);
  if (ia != ka.end() && ib != kb.end()) return *ia < *ib;
  if (ia != ka.end() || ib != kb.end()) return ib != kb.end();  // the shorter key first
  return keyLess(a.last(kRowPointer), b.last(kRowPointer));
}

std::uint16_t sharedPrefixLimit(const std::vector<KeyBytes>& entries, bool leaf) {
  if (entries.size() < 2) return 0;
  auto first = entryKey(entries.front(), leaf), last = entryKey(entries.back(), leaf);
  auto [a, b] = std::ranges::mismatch(first, last);
  return static_cast<std::uint16_t>(a - first.begin());
}

std::size_t storedSize(const std::vector<KeyBytes>& entries, std::uint16_t prefix) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The first entry is stored whole and later ones lose the prefix: sizes 10, 10 and 12 with
    // prefix 4 take 10 + 6 + 8 = 24 bytes.
    total += entries[i].size() - (i == 0 ? 0 : prefix);
  }
  return total;
}

bool choosePrefix(IndexPage& page) {
  std::uint16_t limit = sharedPrefixLimit(page.entries, page.leaf());
  // Starting from the smaller of the two keeps the page's present compression where possible, so
  // an edit does not change the layout without need.
  std::uint16_t kept = std::min(page.prefixLength, limit);
  if (storedSize(page.entries, kept) <= kIndexEntryArea) {
    page.prefixLength = kept;
    return true;
  }
  // Access never compresses node pages: a full node splits instead.
  if (page.leaf() && storedSize(page.entries, limit) <= kIndexEntryArea) {
    page.prefixLength = limit;
    return true;
  }
  return false;
}

void writeIndexPage(PageData& out, IndexPage& page) {
  const std::uint16_t prefix = page.entries.empty() ? 0 : page.prefixLength;
  if (prefix > sharedPrefixLimit(page.entries, page.leaf()) ||
      storedSize(page.entries, prefix) > kIndexEntryArea) {
    throwError(ErrorKind::Unsupported, "Index page " + std::to_string(page.number) +
                                           ": its entries do not fit with a shared prefix of " +
                                           std::to_string(prefix) + " bytes.");
  }
  out.fill(0);
  out[0] = page.type;
  out[1] = 0x01;
  putU32(&out[kIndexOwner], page.owner);
  putU32(&out[kIndexPrev], page.prev);
  putU32(&out[kIndexNext], page.next);
  putU32(&out[kIndexTail], page.leaf() ? 0 : page.tail);
  putU16(&out[kIndexPrefixLength], prefix);
  out[26] = page.leaf() ? 0x00 : 0x01;  // what Access writes on leaves and nodes
  page.ends.clear();
  std::size_t end = 0;
  for (std::size_t i = 0; i < page.entries.size(); ++i) {
    const KeyBytes& e = page.entries[i];
    std::size_t skip = i == 0 ? 0 : prefix;
    std::copy(e.begin() + static_cast<std::ptrdiff_t>(skip), e.end(),
              out.begin() + static_cast<std::ptrdiff_t>(kIndexEntries + end));
    end += e.size() - skip;
    // Bit number `end` marks where an entry stops, counted from the start of the entry area.
    // Entries of 9 and 9 bytes with prefix 3 end at 9 and 15, which sets bits 1 and 7 of bitmap
    // byte 1.
    out[kIndexBitmap + end / 8] |= static_cast<std::uint8_t>(1u << (end % 8));
    page.ends.push_back(static_cast<std::uint16_t>(end));
  }
  page.prefixLength = prefix;
  page.freeSpace = static_cast<std::uint16_t>(kIndexEntryArea - end);
  putU16(&out[kIndexFreeSpace], page.freeSpace);
}

}  // namespace lorvanta::jet

/*
 * Reads a long value by first decoding its descriptor and then following the kind found there:
 * bytes after the descriptor, a single row, or a chain of rows. The descriptor's length decides
 * how much is returned, and stored data that falls short of it raises an error instead of giving a
 * shorter value.
 */
#include "jet/structure/long_value.h"

#include <set>
#include <string>

#include "jet/base/bytes.h"
#include "jet/structure/data_page.h"

namespace lorvanta::jet {

using namespace format;

LongValueRef parseLongValue(std::span<const std::uint8_t> field, std::uint32_t page,
                            std::size_t offset) {
  ByteView d(field, page, offset, "long value descriptor");
  LongValueRef ref;
  std::uint32_t word = d.u32(0);
  // Length and kind share one word: the mask takes the length bits and its complement leaves the
  // kind.
  ref.length = word & kLongValueLengthMask;
  ref.kind = word & ~kLongValueLengthMask;
  ref.row = d.u8(4);
  ref.page = d.u24(5);
  // The reads above end at byte 8; this also demands the rest of the descriptor.
  d.need(0, kLongValueDescriptorSize);
  return ref;
}

std::vector<std::uint8_t> readLongValue(Pager& pager, std::span<const std::uint8_t> field,
                                        std::uint32_t page, std::size_t offset) {
  LongValueRef ref = parseLongValue(field, page, offset);
  if (ref.kind == kLongValueInline) {
    ByteView d(field, page, offset, "inline long value");
    auto data = d.sub(kLongValueDescriptorSize, ref.length).span();
    return {data.begin(), data.end()};
  }
  if (ref.kind == kLongValueSingleRow) {
    PageRef lv = pager.page(ref.page);
    checkLongValuePage(*lv, ref.page);
    auto bytes = rowBytes(*lv, ref.page, ref.row);
    // A row may be longer than the value, in which case the surplus is left out.
    if (bytes.size() < ref.length) {
      throwCorrupt("a long value of " + std::to_string(ref.length) + " bytes is stored in a row of " +
                       std::to_string(bytes.size()),
                   ref.page, 0);
    }
    return {bytes.begin(), bytes.begin() + ref.length};
  }
  if (ref.kind != 0) throwCorrupt("unknown long value kind", page, offset);
  std::vector<std::uint8_t> out;
  // Page and row together identify a piece, so a chain may return to a page for a different row.
  std::set<std::pair<std::uint32_t, std::uint8_t>> seen;
  std::uint32_t next = ref.page;
  std::uint8_t row = ref.row;
  // A length of 0 gives an empty result without visiting a page.
  while (out.size() < ref.length) {
    if (next == 0) throwCorrupt("a long value chain ends before its length", page, offset);
    if (!seen.insert({next, row}).second) {
      throwCorrupt("a long value chain loops", next, 0);
    }
    PageRef lv = pager.page(next);
    checkLongValuePage(*lv, next);
    auto bytes = rowBytes(*lv, next, row);
    ByteView piece(bytes, next, 0, "long value piece");
    std::uint8_t nextRow = piece.u8(0);
    std::uint32_t nextPage = piece.u24(1);
    // The first 4 bytes are the link to the next piece. A piece without data is refused, so each
    // round makes progress.
    if (bytes.size() <= 4) throwCorrupt("an empty long value piece", next, 0);
    // The last piece is cut to what is still missing: a length of 5000 with 2000 data bytes per
    // piece takes 2000, 2000 and 1000.
    std::size_t take = std::min<std::size_t>(bytes.size() - 4, ref.length - out.size());
    out.insert(out.end(), bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(take));
    next = nextPage;
    row = nextRow;
  }
  return out;
}

}  // namespace lorvanta::jet

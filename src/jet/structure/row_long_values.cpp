/*
 * Stores one long value for a column and returns the descriptor that its row will hold. For each
 * column used, the writer keeps the maps and a cursor over pages with room, so later values
 * continue where earlier ones stopped. store cuts the value into rows if needed, and put finds or
 * allocates a page for each.
 */
#include "jet/structure/row_long_values.h"

#include <algorithm>
#include <cstring>

#include "common/utf16.h"
#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/structure/data_page.h"
#include "jet/structure/data_page_write.h"
#include "jet/structure/row_encoder.h"

namespace lorvanta::jet {

namespace {

using namespace format;

// A chained piece starts with the row and page of the next one.
constexpr std::size_t kPiece = kMaxRowSize - 4;

bool longValuePageHasRoom(Pager& pager, std::uint32_t p, std::size_t length) {
  PageRef page = pager.page(p);
  checkLongValuePage(*page, p);
  return hasRoom(*page, p, length, "long-value page");
}

}  // namespace

// The caller holds the returned reference while it writes; std::map keeps it valid when other
// columns are added. `maps` points into def_, which must outlive the writer.
LongValueWriter::ColumnPages& LongValueWriter::pagesOf(const Column& column) {
  auto it = columns_.find(column.number);
  if (it != columns_.end()) return it->second;
  ColumnPages pages;
  for (const LongValueMaps& m : def_.longValueMaps) {
    if (m.columnNumber == column.number) pages.maps = &m;
  }
  if (!pages.maps || pages.maps->owned.empty() || pages.maps->free.empty()) {
    throwError(ErrorKind::Unsupported, "Field '" + toUtf8(column.name) +
                                           "' has no long-value page maps; nothing was written.");
  }
  pages.room.emplace(pager_, pages.maps->owned, pages.maps->free);
  return columns_.emplace(column.number, std::move(pages)).first->second;
}

RowLocation LongValueWriter::put(ColumnPages& pages, std::span<const std::uint8_t> row) {
  // Pages examined that cannot take the value leave the free-space map, as with rows.
  while (const std::optional<std::uint32_t> p = pages.room->current()) {
    // The page stays current after a success, so the next value tries it first.
    if (longValuePageHasRoom(pager_, *p, row.size())) return placeRowOn(pager_.stage(*p), *p, row);
    setPageInMap(pager_, pages.maps->free, *p, false);
    pages.room->drop();
  }
  const std::uint32_t page = allocator_.allocate(pages.maps->owned);
  initDataPage(pager_.stage(page), 0, true);
  const RowLocation at = placeRowOn(pager_.stage(page), page, row);
  setPageInMap(pager_, pages.maps->free, page, true);
  // The cursor walks downwards from the page count it saw at the start, so it has to be told about
  // a new page.
  pages.room->add(page);
  return at;
}

std::vector<std::uint8_t> LongValueWriter::store(const Column& column, std::span<const std::uint8_t> data) {
  ColumnPages& pages = pagesOf(column);
  std::vector<std::uint8_t> out(kLongValueDescriptorSize, 0);
  const auto length = static_cast<std::uint32_t>(data.size());
  if (data.size() <= kMaxRowSize) {
    RowLocation at = put(pages, data);
    putU32(out.data(), length | kLongValueSingleRow);
    out[4] = at.row;
    putU24(&out[5], at.page);
    return out;
  }
  // Written last piece first, so that each piece knows where the next one is.
  const std::size_t count = (data.size() + kPiece - 1) / kPiece;
  // Page 0, row 0 in the last piece marks the end of the chain.
  RowLocation next{0, 0};
  for (std::size_t i = count; i-- > 0;) {
    // A value of 9000 bytes makes three pieces of 4056, 4056 and 888 bytes, written from the one
    // at 8112 back to the one at 0.
    const std::size_t from = i * kPiece;
    const std::size_t n = std::min(kPiece, data.size() - from);
    std::vector<std::uint8_t> piece(4 + n);
    piece[0] = next.row;
    putU24(&piece[1], next.page);
    std::memcpy(piece.data() + 4, data.data() + from, n);
    next = put(pages, piece);
  }
  // A chained value carries no flag beside its length, and the descriptor points at the first
  // piece, the last one written.
  putU32(out.data(), length);
  out[4] = next.row;
  putU24(&out[5], next.page);
  return out;
}

}  // namespace lorvanta::jet

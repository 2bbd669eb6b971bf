// Row bytes of a new table (layout in format.h), with text compressed the way
// Access does it and long values inline, on one LVAL row, or chained.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/create_data_pages.h"
#include "jet/create_table_layout.h"
#include "jet/value.h"

namespace lorvanta::jet::create {

// Text as stored: "FF FE" + one byte per character when `compress` is allowed,
// the text has three or more characters and all are U+0001..U+00FF; else UCS-2.
std::vector<std::uint8_t> storedText(const std::u16string& text, bool compress);

// The LVAL pages of one memo/OLE column.
class LongValueStore {
 public:
  explicit LongValueStore(PageImage& image) : packer_(image, 0, true) {}
  // The 12-byte descriptor (and for short values the bytes that follow it in the row).
  std::vector<std::uint8_t> store(const std::vector<std::uint8_t>& data);
  const RowPacker& pages() const { return packer_; }

 private:
  RowPacker packer_;
};

class RowEncoder {
 public:
  RowEncoder(const TableLayout& layout, PageImage& image);

  // Checks the row against the columns (size, Required, zero length) and
  // returns its bytes. Autonumber Nulls must have been filled in before.
  std::vector<std::uint8_t> encode(const Row& row);

  // Per long-value column, in column order.
  const std::vector<LongValueStore>& longValues() const { return longValues_; }

 private:
  const TableLayout& layout_;
  std::vector<LongValueStore> longValues_;
  std::vector<int> longValueOf_;  // column position -> store, or -1
};

}  // namespace lorvanta::jet::create

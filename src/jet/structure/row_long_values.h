// Memo and OLE values too long for their row, written to the column's LVAL
// pages in the pager's open transaction: one LVAL row when it fits, else a
// chain of pieces, each on a page of its own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "jet/page/pager.h"
#include "jet/structure/data_page.h"
#include "jet/structure/page_allocator.h"
#include "jet/structure/room_cursor.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

class LongValueWriter {
 public:
  // Pages come from `allocator` into the column's own long-value maps.
  LongValueWriter(Pager& pager, const TableDef& def, PageAllocator& allocator)
      : pager_(pager), def_(def), allocator_(allocator) {}

  // Stages the value and returns its 12-byte descriptor. Throws JetError when
  // the column has no long-value maps or a page is damaged.
  std::vector<std::uint8_t> store(const Column& column, std::span<const std::uint8_t> data);

 private:
  struct ColumnPages {
    const LongValueMaps* maps = nullptr;
    std::optional<RoomCursor> room;  // pages in the free map to try
  };
  ColumnPages& pagesOf(const Column& column);
  RowLocation put(ColumnPages& pages, std::span<const std::uint8_t> row);

  Pager& pager_;
  const TableDef& def_;
  PageAllocator& allocator_;
  std::map<std::uint16_t, ColumnPages> columns_;  // by column number, read when first used
};

}  // namespace lorvanta::jet

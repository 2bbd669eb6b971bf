/*
 * Moves the fixed-size window of the inline global usage map along a growing file.
 * keepGlobalMapWindowAhead decides whether and where to move, and slideGlobalMapWindow rewrites
 * the bits and the start page in one transaction.
 */
#include "jet/create/create_global_window.h"

#include <algorithm>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/operation/open_for_update.h"
#include "jet/structure/usage_map.h"

namespace lorvanta::jet::create {

namespace {

constexpr MapRef kGlobal{0, format::kGlobalMapPage};

struct Window {
  std::uint32_t start = 0, capacity = 0, filePages = 0;
};

Window windowOf(Pager& pager) {
  const MapRow row = locateMapRow(pager, kGlobal);
  if (row.type != 0) throwError(ErrorKind::Unsupported, "The global usage map is not an inline map.");
  // The start page follows the type byte, and each bitmap byte covers eight pages.
  return {ByteView(*pager.page(kGlobal.page), kGlobal.page).u32(row.slot.start + 1),
          static_cast<std::uint32_t>(8 * row.inlineBytes()), pager.pageCount()};
}

}  // namespace

void slideGlobalMapWindow(const std::filesystem::path& path, const std::u16string& password, std::uint32_t start) {
  std::unique_ptr<Database> db = openForUpdate(path, password);
  Pager& pager = db->pager();
  const Window old = windowOf(pager);
  if (start % 8 != 0 || start > old.filePages) {
    throwError(ErrorKind::Unsupported, "A window of the global usage map starts at a multiple of 8 inside the file.");
  }
  const MapRow row = locateMapRow(pager, kGlobal);
  // Old and new windows can overlap, so old bits are read from this page while new ones go to the
  // staged one.
  const PageRef before = pager.page(kGlobal.page);
  pager.begin();
  std::uint8_t* bits = &pager.stage(kGlobal.page)[row.bitsAt()];
  for (std::uint32_t k = 0; k < old.capacity; ++k) {
    const std::uint32_t page = start + k;
    bool free = page >= old.filePages;
    if (!free && page >= old.start && page - old.start < old.capacity) {
      free = bitAt(before->data() + row.bitsAt(), page - old.start);
    }
    putBit(bits, k, free);
  }
  putU32(&pager.stage(kGlobal.page)[row.slot.start + 1], start);
  pager.commit();
}

std::uint32_t keepGlobalMapWindowAhead(const std::filesystem::path& path, const std::u16string& password) {
  // The database opened here is closed at the end of this statement, before the slide opens the
  // file again.
  const Window w = windowOf(openForUpdate(path, password)->pager());
  std::uint32_t start = w.start;
  if (std::uint64_t{start} + w.capacity < std::uint64_t{w.filePages} + w.capacity / 4) {
    // With capacity 1024, start 0 and 1000 file pages, 1024 is below 1000 + 256, so the window
    // moves to 488 and ends at 1512. It never moves back.
    start = std::max(start, w.filePages > w.capacity / 2 ? (w.filePages - w.capacity / 2) / 8 * 8 : 0u);
    slideGlobalMapWindow(path, password, start);
  }
  const std::uint64_t end = std::uint64_t{start} + w.capacity;
  const std::uint64_t left = end > w.filePages ? end - w.filePages : 0;
  // An eighth of the window is held in reserve: 512 pages left of 1024 gives 384. The result is at
  // least 1.
  return left > w.capacity / 8 ? static_cast<std::uint32_t>(left - w.capacity / 8) : 1;
}

}  // namespace lorvanta::jet::create

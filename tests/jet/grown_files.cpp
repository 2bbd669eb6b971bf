/*
 * Makes Jet test databases in which tblTabel or the global page map on page 1 stands at some
 * limit, and tells tests what state those maps are in. A request enters at grownFile, which
 * returns the cached file or runs the matching recipe under a temporary name and renames the
 * result. A recipe starts from a new file, a fixture or another grown file and lets the engine
 * grow it. Direct patches of page 1 come last, on the finished file. The patches and the global
 * map readers find the map through the same helper, globalMapRow.
 */
#include "grown_files.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "fixtures.h"
#include "jet/base/bytes.h"
#include "jet/create/create_database.h"
#include "jet/create/create_database_file.h"
#include "jet/create/create_global_window.h"
#include "jet/create/create_grow.h"
#include "jet/structure/data_page.h"
#include "jet/structure/usage_map.h"
#include "shapes/table_shapes.h"

namespace lorvanta::jet::testing {

namespace {

namespace fs = std::filesystem;
// expectRegistrationAddsOneRow opens the grown files with its own copy of this password, so the
// two must change together.
const std::u16string kPassword = u"CopperLeafStorm";
constexpr std::uint64_t kMiB = 1 << 20;

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A new file as Access lays it out, tblTabel first (30 rows), then an empty
// filler table; tblTabel filled until the registration needs new pages.
void accessStyleWithFullLeaf(const fs::path& path, std::uint32_t databaseKey = 0) {
  create::DatabaseDesign design;
  design.password = kPassword;
  design.accessMaps = true;
  design.databaseKey = databaseKey;
  // Later growth goes into Filler, so the filled state of tblTabel survives it.
  design.tables.push_back(create::referenceTable(u"tblTabel", 30));
  design.tables.push_back(create::fillerTable(u"Filler", 0));
  create::createDatabase(path, design);
  create::fillForRegistration(path, kPassword, u"tblTabel");
}

void copyOf(const std::string& fixture, const fs::path& path) {
  // copy_file carries over the fixture's mode as well, so a read-only fixture would give a copy
  // that cannot be grown.
  fs::copy_file(fixturesDir() / fixture, path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// Page 1 re-laid with its second row (an empty inline map) lengthened with
// zeros until two bytes are left: the first row cannot grow any more.
void fillPageOne(const fs::path& path) {
  std::vector<std::uint8_t> bytes = readBytes(path);
  PageData page;
  std::copy_n(bytes.begin() + 4096, 4096, page.begin());
  const std::vector<RowSlot> slots = readRowSlots(page, 1);
  // The layout below has room for exactly two row offsets; a third row would be lost.
  if (slots.size() != 2) throw std::runtime_error("page 1 does not hold two rows");
  const std::size_t first = slots[0].end - slots[0].start;
  // The 4 is the two 2-byte row offsets and the last 2 is the gap left free. Row 1 therefore
  // starts at kDataRowOffsets + 6, directly after that gap.
  const std::size_t second = 4096 - format::kDataRowOffsets - 4 - first - 2;
  // Zeroed, because the bytes after row 1's old content are never written and become its padding.
  PageData out{};
  std::copy_n(page.begin(), format::kDataRowOffsets, out.begin());
  // Rows are packed from the end of the page downwards: row 0 ends at 4096 and row 1 ends where
  // row 0 starts.
  std::copy(page.begin() + slots[0].start, page.begin() + slots[0].end, out.end() - static_cast<std::ptrdiff_t>(first));
  const std::size_t secondAt = 4096 - first - second;
  std::copy(page.begin() + slots[1].start, page.begin() + slots[1].end, out.begin() + static_cast<std::ptrdiff_t>(secondAt));
  putU16(&out[format::kDataRowOffsets], static_cast<std::uint16_t>(4096 - first));
  putU16(&out[format::kDataRowOffsets + 2], static_cast<std::uint16_t>(secondAt));
  // The free space field has to agree with the gap the new offsets leave.
  putU16(&out[format::kDataFreeSpace], 2);
  std::copy(out.begin(), out.end(), bytes.begin() + 4096);
  writeBytes(path, bytes);
}

// Page 1's row 0: where it starts in the file, and how long it is.
std::pair<std::size_t, std::size_t> globalMapRow(const std::vector<std::uint8_t>& bytes) {
  PageData page1;
  std::copy_n(bytes.begin() + 4096, 4096, page1.begin());
  RowSlot slot;
  rowBytes(page1, 1, 0, &slot);
  return {4096 + slot.start, slot.end - slot.start};
}

// Every bit of the inline window past the end of the file cleared: "in use",
// though no page is there (as Access left one of its sample files).
void clearBitsPastEnd(const fs::path& path) {
  std::vector<std::uint8_t> bytes = readBytes(path);
  const auto [at, length] = globalMapRow(bytes);
  // An inline row is a type byte, a 4-byte first page and then the bitmap, hence the offsets 1 and
  // 5.
  const std::uint32_t start = getU32(&bytes[at + 1]);
  const std::uint32_t pages = static_cast<std::uint32_t>(bytes.size() / 4096);
  // A 69-byte row has 64 bitmap bytes and spans 512 pages. With start 0 and a file of 100 pages,
  // bits 100 to 511 are cleared. Bit k stands for page start + k, not for page k.
  for (std::uint32_t k = 0; k < 8 * (length - 5); ++k) {
    if (start + k >= pages) putBit(&bytes[at + 5], k, false);
  }
  writeBytes(path, bytes);
}

// Only returns the work, to be run by grownFile on a path that does not exist yet. The lambdas
// capture by value because they run after this function has returned.
std::function<void(const fs::path&)> recipe(Grown which) {
  switch (which) {
    case Grown::FullLeaf25Mb:
    case Grown::FullLeaf150Mb:
    case Grown::FullLeaf1Gb: {
      // At 256 pages to the MiB these are 6,400, 38,400 and 256,000 pages.
      const std::uint64_t mib = which == Grown::FullLeaf25Mb ? 25 : which == Grown::FullLeaf150Mb ? 150 : 1000;
      return [mib](const fs::path& p) {
        accessStyleWithFullLeaf(p);
        create::growToSize(p, kPassword, u"Filler", mib * kMiB);
      };
    }
    case Grown::FullLeaf25MbEncoded:
      return [](const fs::path& p) {
        accessStyleWithFullLeaf(p, kGrownDatabaseKey);
        create::growToSize(p, kPassword, u"Filler", 25 * kMiB);
      };
    case Grown::ThreeLevel60Mb:
      return [](const fs::path& p) {
        copyOf("big-multilevel.mdb", p);
        create::growToSize(p, kPassword, u"tblTabel", 60 * kMiB);
      };
    case Grown::AccessTable8Mb:
      return [](const fs::path& p) {
        copyOf("access/V2000_no-password.mdb", p);
        create::growToSize(p, u"", u"Table1", 8 * kMiB);
      };
    // 32 pages take 4 bytes of bitmap. From 600 pages the next multiple is 608, which fills 76
    // bytes, so the page after that has no bit left in the row.
    case Grown::PromotingCommit:
      return [](const fs::path& p) {
        accessStyleWithFullLeaf(p);
        // Past the 512 pages an inline map spans, and page 1's row exactly
        // full, so that the registration's first new page lengthens it.
        create::growToSize(p, kPassword, u"Filler", 600 * 4096);
        while (fs::file_size(p) / 4096 % 32 != 0) create::growRows(p, kPassword, u"Filler", 1);
      };
    case Grown::FullPageOne:
      return [](const fs::path& p) {
        // Goes through the cache, which makes the source first if needed, and patches only the
        // copy.
        fs::copy_file(grownFile(Grown::PromotingCommit), p);
        fillPageOne(p);
      };
    case Grown::SlidWindow25Mb:
    case Grown::SlidWindow150Mb:
      return [which](const fs::path& p) {
        accessStyleWithFullLeaf(p);
        create::growToSize(p, kPassword, u"Filler", (which == Grown::SlidWindow25Mb ? 25 : 150) * kMiB,
                           create::GlobalMapGrowth::Slide);
      };
    case Grown::SlidWindowAtEnd:
      return [](const fs::path& p) {
        accessStyleWithFullLeaf(p);
        create::growToSize(p, kPassword, u"Filler", 3 * kMiB, create::GlobalMapGrowth::Slide);
        while (fs::file_size(p) / 4096 % 8 != 0) create::growRows(p, kPassword, u"Filler", 1);
        // The window starts its own length before the end of the file: with 768 pages and a
        // 69-byte row, at 768 - 512 = 256. The loop above keeps the page count a multiple of 8, so
        // the start is one too.
        const auto [at, length] = globalMapRow(readBytes(p));
        create::slideGlobalMapWindow(p, kPassword, static_cast<std::uint32_t>(fs::file_size(p) / 4096 - 8 * (length - 5)));
      };
    case Grown::SlidWindowFullPageOne:
      return [](const fs::path& p) {
        fs::copy_file(grownFile(Grown::SlidWindowAtEnd), p);
        fillPageOne(p);
      };
    case Grown::BitsClearPastEnd:
      return [](const fs::path& p) {
        accessStyleWithFullLeaf(p);
        clearBitsPastEnd(p);
      };
  }
  // Reached only for a value outside the enum; calling the empty function throws
  // std::bad_function_call.
  return {};
}

// These are the cache's file names, so they must differ: two values sharing a name would share one
// file.
const char* nameOf(Grown which) {
  switch (which) {
    case Grown::FullLeaf25Mb: return "full-leaf-25mb";
    case Grown::FullLeaf25MbEncoded: return "full-leaf-25mb-encoded";
    case Grown::FullLeaf150Mb: return "full-leaf-150mb";
    case Grown::FullLeaf1Gb: return "full-leaf-1gb";
    case Grown::ThreeLevel60Mb: return "three-level-60mb";
    case Grown::AccessTable8Mb: return "access-table-8mb";
    case Grown::PromotingCommit: return "promoting-commit";
    case Grown::FullPageOne: return "full-page-one";
    case Grown::SlidWindow25Mb: return "slid-window-25mb";
    case Grown::SlidWindow150Mb: return "slid-window-150mb";
    case Grown::SlidWindowAtEnd: return "slid-window-at-end";
    case Grown::SlidWindowFullPageOne: return "slid-window-full-page-one";
    case Grown::BitsClearPastEnd: return "bits-clear-past-end";
  }
  return "unknown";
}

}  // namespace

fs::path grownFile(Grown which) {
  // The version changes whenever a recipe does, so that an old file is not used.
  const fs::path dir = fs::path(LORVANTA_GROWN_DIR) / "v1";
  const fs::path file = dir / (std::string(nameOf(which)) + ".mdb");
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  // Made beside its place, then renamed: tests running at once never see half a file.
  const fs::path partial = dir / (std::string(nameOf(which)) + "." + std::to_string(::getpid()) + ".partial");
  // A leftover under the same process id would make the copying recipes fail, since copy_file
  // refuses an existing target.
  fs::remove(partial);
  recipe(which)(partial);
  // If a recipe throws, this is not reached and the next call starts again. When two processes
  // make the same file, the later rename replaces the earlier one.
  fs::rename(partial, file);
  return file;
}

std::size_t globalMapRowLength(const fs::path& file) { return globalMapRow(readBytes(file)).second; }

std::uint32_t globalMapStart(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  // Meaningful only while globalMapType reports an inline map.
  return getU32(&bytes[globalMapRow(bytes).first + 1]);
}

std::uint8_t globalMapType(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = readBytes(file);
  return bytes[globalMapRow(bytes).first];
}

std::uint8_t ownedMapType(const fs::path& file, const std::u16string& password, const std::u16string& table) {
  // Opened through the engine, unlike the global map readers, because the map is found through the
  // table's definition.
  auto db = Database::open(Pager::open(file, OpenMode::Read), password);
  return readUsageMap(db->pager(), db->table(table).def.ownedPages).type;
}

}  // namespace lorvanta::jet::testing

// The Jet 4 on-disk format, in one place: the layouts below, and constants
// for the offsets, flags and codes that src/jet reads and writes.
//
// File: pages of 4096 bytes; page n at n * 4096. Integers little-endian,
// except inside index entries (big-endian).
//
// Page 0, header. Bytes 0x18..0x97 are XOR-ed with the RC4 key stream of
// C7 DA 39 6B (masking and unmasking are the same). In clear:
//   0x00 page type 0, 0x04 engine name "Standard Jet DB", 0x14 version
//   (0 Jet 3, 1 Jet 4, >= 2 ACE), 0x3C code page, 0x3E database key (0 = plain
//   pages), 0x42 password (40 bytes UCS-2, XOR-ed with the little-endian i32
//   of trunc(creation date)), 0x6E sort order LCID, 0x71 sort-order version
//   (0 = General legacy), 0x72 creation date (f64 OLE date). 0xE00..0xFFF is
//   the per-user commit area: leave it as found.
//
// Data page (type 1; an LVAL page has "LVAL" at 4):
//   0 type, 1 = 0x01, 2 free space u16, 4 owner TDEF page u32, 8 zero u32,
//   12 row count u16, 14 row offsets u16 each: low 13 bits the start, 0x4000
//   overflow pointer (row = u8 row + u24 page), 0x8000 overflow target or
//   with 0x4000 deleted. Row i ends where row i-1 starts (row 0 at 4096).
//   Free space = 4096 - 14 - 2n - (4096 - lowest start).
//
// Row: u16 column count C, fixed area (columns at their fixed offset),
//   variable data; then from the end: null mask (C+7)/8 bytes, u16 V, V+1 u16
//   offsets (slot 0 nearest the mask, then up to eod). Tables without variable
//   columns have no V/offsets. Yes/No values are their null-mask bit.
//
// TDEF (type 2), concatenated with bytes 8.. of each continuation page (u32
// at 4 = next page). Header 63 bytes, then index statistics (12 bytes per real
// index), column descriptors (25 bytes), column names (u16 length + UCS-2),
// real index definitions (52 bytes), logical index definitions (28 bytes),
// logical index names, long-value column maps (10 bytes each) and FF FF.
//
// Usage map row: type 0 = u32 start page + bitmap; type 1 = u32 references to
// bitmap pages (type 5), each covering 32736 pages from byte 4.
//
// Index page (type 3 node, 4 leaf): 12 prev, 16 next, 20 tail (node: last
// child), 24 shared prefix length, 0x1B entry-end bitmap, 0x1E0 entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvanta::jet::format {

inline constexpr std::size_t kPageSize = 4096;
inline constexpr std::uint32_t kMaxPages = 524288;  // 2 GiB, Jet's largest file

// Page types (byte 0).
inline constexpr std::uint8_t kPageHeader = 0x00;
inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTableDef = 0x02;
inline constexpr std::uint8_t kPageIndexNode = 0x03;
inline constexpr std::uint8_t kPageIndexLeaf = 0x04;
inline constexpr std::uint8_t kPageUsageBitmap = 0x05;

// Page 0.
inline constexpr std::size_t kHeaderEngineName = 0x04;
inline constexpr std::size_t kHeaderVersion = 0x14;
inline constexpr std::size_t kHeaderMaskStart = 0x18;
inline constexpr std::size_t kHeaderMaskLength = 128;
inline constexpr std::size_t kHeaderCodePage = 0x3C;
inline constexpr std::size_t kHeaderDatabaseKey = 0x3E;
inline constexpr std::size_t kHeaderPassword = 0x42;
inline constexpr std::size_t kHeaderPasswordLength = 40;
inline constexpr std::size_t kHeaderSortOrder = 0x6E;
inline constexpr std::size_t kHeaderSortVersion = 0x71;
inline constexpr std::size_t kHeaderCreationDate = 0x72;
inline constexpr std::uint8_t kVersionJet3 = 0x00;
inline constexpr std::uint8_t kVersionJet4 = 0x01;
inline constexpr std::uint8_t kHeaderRc4Key[4] = {0xC7, 0xDA, 0x39, 0x6B};
inline constexpr std::uint16_t kGeneralSortLcid = 1033;

// Data pages and rows.
inline constexpr std::size_t kDataFreeSpace = 2;
inline constexpr std::size_t kDataOwner = 4;
inline constexpr std::size_t kDataRowCount = 12;
inline constexpr std::size_t kDataRowOffsets = 14;
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kRowOverflowPointer = 0x4000;
inline constexpr std::uint16_t kRowDeletedOrTarget = 0x8000;
inline constexpr std::uint32_t kMaxRowsPerPage = 255;
inline constexpr char kLongValueTag[4] = {'L', 'V', 'A', 'L'};

// Usage map pages (system global map on page 1, row 0; set bit = free).
inline constexpr std::uint32_t kGlobalMapPage = 1;
inline constexpr std::uint32_t kPagesPerBitmapPage = (kPageSize - 4) * 8;
// Slots of a reference map at 2^31 or more hold junk that some writers leave
// in unused slots: read as unused.
inline constexpr std::uint32_t kJunkMapSlot = 0x80000000u;

// TDEF header.
inline constexpr std::uint32_t kCatalogPage = 2;
inline constexpr std::size_t kTdefNextPage = 4;
inline constexpr std::size_t kTdefLength = 8;
inline constexpr std::size_t kTdefMagic = 12;
inline constexpr std::size_t kTdefRowCount = 16;
inline constexpr std::size_t kTdefAutonumber = 20;
inline constexpr std::size_t kTdefTableType = 40;
inline constexpr std::size_t kTdefMaxColumns = 41;
inline constexpr std::size_t kTdefVarColumns = 43;
inline constexpr std::size_t kTdefColumns = 45;
inline constexpr std::size_t kTdefLogicalIndexes = 47;
inline constexpr std::size_t kTdefRealIndexes = 51;
inline constexpr std::size_t kTdefOwnedMap = 55;
inline constexpr std::size_t kTdefFreeMap = 59;
inline constexpr std::size_t kTdefHeaderSize = 63;
inline constexpr std::size_t kTdefContinuationHeader = 8;
inline constexpr std::uint32_t kTdefMagicValue = 1625;
inline constexpr std::uint32_t kRealIndexMagicValue = 1923;
inline constexpr std::size_t kIndexStatsSize = 12;
inline constexpr std::size_t kColumnDescriptorSize = 25;
inline constexpr std::size_t kRealIndexSize = 52;
inline constexpr std::size_t kLogicalIndexSize = 28;
inline constexpr std::size_t kLongValueMapSize = 10;
inline constexpr std::size_t kRealIndexColumnSlots = 10;
inline constexpr std::uint32_t kMaxTdefPages = 64;
inline constexpr std::uint32_t kMaxRealIndexes = 32;

// Column descriptor offsets.
inline constexpr std::size_t kColType = 0;
inline constexpr std::size_t kColNumber = 5;
inline constexpr std::size_t kColVarIndex = 7;
inline constexpr std::size_t kColSortOrder = 11;
inline constexpr std::size_t kColSortVersion = 14;
inline constexpr std::size_t kColFlags = 15;
inline constexpr std::size_t kColExtraFlags = 16;
inline constexpr std::size_t kColFixedOffset = 21;
inline constexpr std::size_t kColLength = 23;
inline constexpr std::uint8_t kColFlagFixed = 0x01;
inline constexpr std::uint8_t kColFlagAutonumber = 0x04;
inline constexpr std::uint8_t kColFlagGuidAutonumber = 0x40;
inline constexpr std::uint8_t kColFlagHyperlink = 0x80;
inline constexpr std::uint8_t kColExtraCompressedUnicode = 0x01;

// Real index definition offsets and flags.
inline constexpr std::size_t kRealIndexColumns = 4;
inline constexpr std::size_t kRealIndexUsageMap = 34;
inline constexpr std::size_t kRealIndexRoot = 38;
inline constexpr std::size_t kRealIndexFlags = 46;
inline constexpr std::uint8_t kIndexUnique = 0x01;
inline constexpr std::uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr std::uint8_t kIndexRequired = 0x08;
inline constexpr std::uint8_t kLogicalIndexPrimaryKey = 1;
inline constexpr std::uint8_t kLogicalIndexForeignKey = 2;

// Index pages.
inline constexpr std::size_t kIndexFreeSpace = 2;
inline constexpr std::size_t kIndexOwner = 4;
inline constexpr std::size_t kIndexPrev = 12;
inline constexpr std::size_t kIndexNext = 16;
inline constexpr std::size_t kIndexTail = 20;
inline constexpr std::size_t kIndexPrefixLength = 24;
inline constexpr std::size_t kIndexBitmap = 0x1B;
inline constexpr std::size_t kIndexEntries = 0x1E0;
inline constexpr std::size_t kIndexEntryArea = kPageSize - kIndexEntries;  // 3616
inline constexpr std::uint32_t kMaxIndexDepth = 32;

// Column type codes.
enum ColumnType : std::uint8_t {
  kTypeBoolean = 0x01,
  kTypeByte = 0x02,
  kTypeInteger = 0x03,
  kTypeLong = 0x04,
  kTypeCurrency = 0x05,
  kTypeSingle = 0x06,
  kTypeDouble = 0x07,
  kTypeDateTime = 0x08,
  kTypeBinary = 0x09,
  kTypeText = 0x0A,
  kTypeOle = 0x0B,
  kTypeMemo = 0x0C,
  kTypeUnknown0D = 0x0D,
  kTypeUnknown0E = 0x0E,
  kTypeGuid = 0x0F,
  kTypeNumeric = 0x10,
  kTypeFixedBinary = 0x11,
};

// Long value (memo/OLE) descriptor: u32 length + kind bits, u8 row, u24 page, u32.
inline constexpr std::size_t kLongValueDescriptorSize = 12;
inline constexpr std::uint32_t kLongValueInline = 0x80000000;
inline constexpr std::uint32_t kLongValueSingleRow = 0x40000000;
inline constexpr std::uint32_t kLongValueLengthMask = 0x3FFFFFFF;

// MSysObjects.
inline constexpr std::int32_t kObjectRootParent = 0x0F000000;
inline constexpr std::int16_t kObjectTypeContainer = 3;
inline constexpr std::int16_t kObjectTypeTable = 1;
inline constexpr std::uint32_t kObjectIdPageMask = 0x00FFFFFF;
inline constexpr std::uint32_t kObjectSystemFlags = 0x80000002;

}  // namespace lorvanta::jet::format

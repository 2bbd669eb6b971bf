// The rollback journal's bytes (our own format, little-endian):
//   header, 64 bytes: magic[8] ("JETJRNL3"; a "JETJRNL2" one, whose digests
//     were taken a byte at a time, is recovered too), u32 page size, u32 count
//     of rewritten pages, u32 count of appended pages, u32 salt, u64 database length before the
//     commit, u64 length after it, u64 digest of page 0 before it, 12 zero
//     bytes, u32 CRC-32 of bytes 0..59
//   one record per rewritten page: u32 page number, original image[4096],
//     the new image's sector digests[8 x u64], u32 CRC-32 of (salt, the rest)
//   one record per appended page: u32 page number, its sector digests[8 x u64],
//     u32 CRC-32 of (salt, the rest)
// The new images are kept as one digest per 512-byte sector, not whole: a
// torn write leaves a page whose every sector is either old or new, and a
// sector that is neither was written by someone else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jet/page/pager.h"

namespace lorvanta::jet::journal {

inline constexpr std::size_t kSectorSize = 512;
inline constexpr std::size_t kSectorsPerPage = format::kPageSize / kSectorSize;
inline constexpr std::size_t kHeaderSize = 64;

using SectorDigests = std::array<std::uint64_t, kSectorsPerPage>;


struct RewrittenPage {
  std::uint32_t page = 0;
  PageData original;
  SectorDigests next{};
};

struct AppendedPage {
  std::uint32_t page = 0;
  SectorDigests next{};
};

struct Contents {
  std::uint64_t originalLength = 0;
  std::uint64_t newLength = 0;
  std::uint64_t headerDigest = 0;
  bool byteDigests = false;              // a JETJRNL2 journal: its digests were taken a byte at a time
  std::vector<RewrittenPage> rewritten;  // ascending
  std::vector<AppendedPage> appended;    // ascending
};

// The digest of what the journal records: a page, a sector.
std::uint64_t digest(std::span<const std::uint8_t> bytes);
// The digest as `journal` takes it (an older journal took it otherwise).
std::uint64_t digest(const Contents& journal, std::span<const std::uint8_t> bytes);
SectorDigests sectorDigests(const PageData& page);

Contents contentsOf(const PendingCommit& commit);
std::vector<std::uint8_t> encodeHeader(const Contents& contents, std::uint32_t salt);
std::vector<std::uint8_t> encodeRecord(const RewrittenPage& page, std::uint32_t salt);
std::vector<std::uint8_t> encodeRecord(const AppendedPage& page, std::uint32_t salt);

// How long the whole journal is whose header this is; nullopt when the
// header is not one of ours, complete and intact.
std::optional<std::uint64_t> journalLength(std::span<const std::uint8_t> header);
// True when the header carries the magic of an earlier journal format, one
// that does not record what the commit wrote.
bool olderFormat(std::span<const std::uint8_t> header);

// The journal's contents when bytes are a complete journal as the writer
// left it: right length, every checksum valid, page numbers in order and
// inside the lengths recorded.
std::optional<Contents> decode(std::span<const std::uint8_t> bytes);

}  // namespace lorvanta::jet::journal

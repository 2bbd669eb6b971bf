// The rollback journal's bytes (our own format, little-endian):
//   header, 64 bytes at 0: magic[8] ("JETJRNL4"), u32 page size, u32 count
//     of rewritten pages, u32 count of appended pages, u32 salt, u64 database length before the
//     commit, u64 length after it, u64 digest of page 0 before it, 12 zero
//     bytes, u32 CRC-32 of bytes 0..59
//   from offset 1024, one record per rewritten page: u32 page number,
//     original image[4096], the new image's sector digests[8 x u64], u32
//     CRC-32 of (salt, the rest)
//   then one record per appended page: u32 page number, its sector
//     digests[8 x u64], u32 CRC-32 of (salt, the rest)
//   the seal, 32 bytes, twice: at 512 (a sector of its own, away from the
//     header) and after the last record: magic[8] ("JRNLSEAL"), u32 salt,
//     u32 the header's CRC, u64 where the records end, 4 zero bytes, u32
//     CRC-32 of bytes 0..27. It is written only once the header and records
//     are synced, and synced before the database is touched: a journal
//     without it was cut off before then, one with it is complete.
// Journals of the previous versions ("JETJRNL3", and "JETJRNL2", whose
// digests were taken a byte at a time) have their records from offset 64
// and no seal.
// The new images are kept as one digest per 512-byte sector, not whole: a
// torn write leaves a page whose every sector is either old or new, and a
// sector that is neither was written by someone else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jet/page/commit_journal.h"

namespace lorvanta::jet::journal {

inline constexpr std::size_t kSectorSize = 512;
inline constexpr std::size_t kSectorsPerPage = format::kPageSize / kSectorSize;
inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kSealSize = 32;
inline constexpr std::size_t kSealOffset = 512;
inline constexpr std::size_t kRecordsOffset = 1024;
inline constexpr std::size_t kRewrittenSize = 4 + format::kPageSize + 8 * kSectorsPerPage + 4;
inline constexpr std::size_t kAppendedSize = 4 + 8 * kSectorsPerPage + 4;

using SectorDigests = std::array<std::uint64_t, kSectorsPerPage>;
struct Header;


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
  std::vector<RewrittenPage> rewritten;  // ascending
  std::vector<AppendedPage> appended;    // ascending
};

// The digest of what the journal records: a page, a sector.
std::uint64_t digest(std::span<const std::uint8_t> bytes);
// The digest as the journal with this header takes it (an older one took it otherwise).
std::uint64_t digest(const Header& journal, std::span<const std::uint8_t> bytes);
SectorDigests sectorDigests(const PageData& page);

Contents contentsOf(const PendingCommit& commit);
std::vector<std::uint8_t> encodeHeader(const Contents& contents, std::uint32_t salt);
std::vector<std::uint8_t> encodeRecord(const RewrittenPage& page, std::uint32_t salt);
std::vector<std::uint8_t> encodeRecord(const AppendedPage& page, std::uint32_t salt);

std::vector<std::uint8_t> encodeSeal(std::span<const std::uint8_t> header, std::uint64_t recordsEnd);

// What a header says, once its magic, checksum and page size are right.
struct Header {
  bool sealed = false;       // the current format, which is complete only with its seal
  bool byteDigests = false;  // a JETJRNL2 journal
  std::uint32_t rewritten = 0;
  std::uint32_t appended = 0;
  std::uint32_t salt = 0;
  std::uint32_t crc = 0;
  std::uint64_t originalLength = 0;
  std::uint64_t newLength = 0;
  std::uint64_t headerDigest = 0;

  std::uint64_t recordsOffset() const { return sealed ? kRecordsOffset : kHeaderSize; }
  std::uint64_t recordsEnd() const {
    return recordsOffset() + std::uint64_t{rewritten} * kRewrittenSize + std::uint64_t{appended} * kAppendedSize;
  }
  // The whole journal's length as its writer left it.
  std::uint64_t length() const { return recordsEnd() + (sealed ? kSealSize : 0); }
};
std::optional<Header> parseHeader(std::span<const std::uint8_t> header);

// A seal whose own checksum holds: the records' end it states, its salt and header CRC.
struct Seal {
  std::uint32_t salt = 0;
  std::uint32_t headerCrc = 0;
  std::uint64_t recordsEnd = 0;
};
std::optional<Seal> parseSeal(std::span<const std::uint8_t> seal);

// Empty when the header's counts and lengths can describe a commit of a Jet
// file; else what is wrong with them.
std::string implausibility(const Header& header);

// A record as the header's salt seals it, and its page inside the lengths
// the header records; nullopt when it is not.
std::optional<RewrittenPage> decodeRewritten(const Header& header, std::span<const std::uint8_t> record);
std::optional<AppendedPage> decodeAppended(const Header& header, std::span<const std::uint8_t> record);

// True when the header carries the magic of an earlier journal format, one
// that does not record what the commit wrote.
bool olderFormat(std::span<const std::uint8_t> header);
// True when it carries the magic of the previous formats, which have no seal.
bool unsealedFormat(std::span<const std::uint8_t> header);

}  // namespace lorvanta::jet::journal

/*
 * Turns a pending commit into the bytes of a journal, and such bytes back into checked values;
 * reading and writing the file is left to the callers. When writing, contentsOf sorts the pages,
 * and the header and all records are encoded with one salt. The seal comes last because it copies
 * fields out of the finished header. When reading, parseHeader comes first, since the Header it
 * returns supplies the salt and lengths that the record decoders check against. Bytes that fail a
 * check give nullopt, not an exception. The only shared state is the CRC tables, built once.
 */
#include "jet/page/journal_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "jet/base/bytes.h"

namespace lorvanta::jet::journal {
namespace {

// The last byte alone tells the four formats apart. encodeHeader writes only this one; parseHeader
// also takes 3 and 2, and 1 is left to olderFormat.
constexpr std::array<std::uint8_t, 8> kMagic = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '4'};
constexpr std::array<std::uint8_t, 8> kSealMagic = {'J', 'R', 'N', 'L', 'S', 'E', 'A', 'L'};
// The previous version's, without a seal.
constexpr std::array<std::uint8_t, 8> kUnsealedMagic = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '3'};
// Recovered as before; only its digests are taken a byte at a time.
constexpr std::array<std::uint8_t, 8> kByteDigestMagic = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '2'};
constexpr std::array<std::uint8_t, 8> kOlderMagic = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kPageSize = format::kPageSize;

// Eight bytes a step (slicing by eight): the same values as one byte a step.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
// t[0] is the usual one-byte table; t[n][i] is what byte i contributes once n more bytes have
// followed it. The tables are built on the first call.
const CrcTables& crcTables() {
  static const CrcTables tables = [] {
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    // Each row is derived from the finished row before it: t[0][1] is 0x77073096, so t[1][1] is
    // 0x00770730 ^ t[0][0x96] = 0x191B3141.
    for (std::size_t n = 1; n < 8; ++n) {
      for (std::uint32_t i = 0; i < 256; ++i) t[n][i] = (t[n - 1][i] >> 8) ^ t[0][t[n - 1][i] & 0xFF];
    }
    return t;
  }();
  return tables;
}

// A little-endian word in one load where the machine is little-endian.
template <typename Word>
Word wordAt(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    Word w;
    // Copied rather than cast, because p may have any alignment.
    std::memcpy(&w, p, sizeof w);
    return w;
  } else if constexpr (sizeof(Word) == 4) {
    return getU32(p);
  } else {
    return getU64(p);
  }
}

// Pass 0 to start, or an earlier result to go on: the inversions at the end of one call and the
// start of the next cancel out, so two chained calls equal one over the joined bytes.
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const CrcTables& t = crcTables();
  crc = ~crc;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t lo = wordAt<std::uint32_t>(p) ^ crc, hi = wordAt<std::uint32_t>(p + 4);
    // The first of the eight bytes has seven after it and so uses t[7], the last uses t[0]. The
    // running CRC is 32 bits wide, so it was mixed into the first four bytes only.
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  // The header's 60 bytes leave four for this loop, and the four-byte salt passes through it
  // entirely.
  for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The salt first, so that a block of an earlier journal, which a crash can
// expose inside a new file, does not pass as a record of this one.
std::uint32_t recordChecksum(std::uint32_t salt, std::span<const std::uint8_t> body) {
  std::array<std::uint8_t, 4> saltBytes{};
  putU32(saltBytes.data(), salt);
  return crc32(crc32(0, saltBytes), body);
}

void putDigests(std::uint8_t* p, const SectorDigests& digests) {
  for (std::size_t i = 0; i < kSectorsPerPage; ++i) putU64(p + 8 * i, digests[i]);
}
SectorDigests getDigests(const std::uint8_t* p) {
  SectorDigests digests{};
  for (std::size_t i = 0; i < kSectorsPerPage; ++i) digests[i] = getU64(p + 8 * i);
  return digests;
}

// Fills the record's last four bytes with the checksum of all before them, so the record must come
// at full size with its other fields set. This is the record's own checksum, not the journal's
// seal.
std::vector<std::uint8_t> sealed(std::vector<std::uint8_t> record, std::uint32_t salt) {
  const std::size_t body = record.size() - 4;
  putU32(&record[body], recordChecksum(salt, std::span(record.data(), body)));
  return record;
}

// A size below 4 would wrap around, so callers compare the size first.
bool sealIntact(const std::uint8_t* record, std::size_t size, std::uint32_t salt) {
  return getU32(record + size - 4) == recordChecksum(salt, std::span(record, size - 4));
}

}  // namespace

namespace {

std::uint64_t finish(std::uint64_t h) {
  // A 64-bit finaliser, so that every input bit reaches every output bit.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// The digest of the journals before JETJRNL3: FNV-1a a byte at a time.
std::uint64_t byteDigest(std::span<const std::uint8_t> bytes) {
  // Journals on disk hold these values; any change here would make an intact JETJRNL2 journal look
  // as if its database had been changed.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return finish(h);
}

}  // namespace

std::uint64_t digest(std::span<const std::uint8_t> bytes) {
  // Eight bytes a step; the shift brings the high bits of each product down
  // into the next, which a multiplication alone never does.
  std::uint64_t h = 0xCBF29CE484222325ull ^ bytes.size();
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    h = (h ^ wordAt<std::uint64_t>(p)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  // Does nothing for pages and sectors, whose sizes are multiples of eight.
  for (; n > 0; --n, ++p) h = (h ^ *p) * 0x100000001B3ull;
  return finish(h);
}

std::uint64_t digest(const Header& journal, std::span<const std::uint8_t> bytes) {
  return journal.byteDigests ? byteDigest(bytes) : digest(bytes);
}

SectorDigests sectorDigests(const PageData& page) {
  SectorDigests digests{};
  for (std::size_t i = 0; i < kSectorsPerPage; ++i) {
    digests[i] = digest(std::span(page).subspan(i * kSectorSize, kSectorSize));
  }
  return digests;
}

// Splits the images at the old end of the file. With an old length of 8192, page 1 (offset 4096)
// is rewritten and page 2 (offset 8192) is appended.
Contents contentsOf(const PendingCommit& commit) {
  Contents c;
  c.originalLength = commit.originalFileSize;
  c.newLength = commit.newFileSize;
  c.headerDigest = digest(*commit.header);
  // Moves forward only, so images and originals must come in the same page order, with an original
  // for each rewritten page.
  std::size_t next = 0;
  for (const auto& [page, image] : commit.images) {
    // Widened before multiplying: from page 1048576 on, the offset no longer fits in 32 bits.
    if (static_cast<std::uint64_t>(page) * kPageSize < commit.originalFileSize) {
      while (next < commit.originals.size() && commit.originals[next].first != page) ++next;
      if (next == commit.originals.size()) continue;
      c.rewritten.push_back({page, commit.originals[next].second, sectorDigests(*image)});
    } else {
      c.appended.push_back({page, sectorDigests(*image)});
    }
  }
  return c;
}

std::vector<std::uint8_t> encodeHeader(const Contents& c, std::uint32_t salt) {
  std::vector<std::uint8_t> h(kHeaderSize);
  std::copy(kMagic.begin(), kMagic.end(), h.begin());
  putU32(&h[8], kPageSize);
  putU32(&h[12], static_cast<std::uint32_t>(c.rewritten.size()));
  putU32(&h[16], static_cast<std::uint32_t>(c.appended.size()));
  putU32(&h[20], salt);
  putU64(&h[24], c.originalLength);
  putU64(&h[32], c.newLength);
  putU64(&h[40], c.headerDigest);
  // Must come last, as it covers every field above and the zero bytes 48 to 59.
  putU32(&h[60], crc32(0, std::span(h.data(), 60)));
  return h;
}

// The digests start at 4100 and the checksum at 4164, making 4168 bytes.
std::vector<std::uint8_t> encodeRecord(const RewrittenPage& page, std::uint32_t salt) {
  std::vector<std::uint8_t> r(kRewrittenSize);
  putU32(&r[0], page.page);
  std::copy(page.original.begin(), page.original.end(), r.begin() + 4);
  putDigests(&r[4 + kPageSize], page.next);
  return sealed(std::move(r), salt);
}

// No image is kept, since cutting the file to its old length undoes an appended page.
std::vector<std::uint8_t> encodeRecord(const AppendedPage& page, std::uint32_t salt) {
  std::vector<std::uint8_t> r(kAppendedSize);
  putU32(&r[0], page.page);
  putDigests(&r[4], page.next);
  return sealed(std::move(r), salt);
}

// The header must be finished, its CRC included: the salt and CRC copied from it tie the seal to
// this journal. For two rewritten pages and one appended, recordsEnd is 1024 + 2 * 4168 + 72 =
// 9432.
std::vector<std::uint8_t> encodeSeal(std::span<const std::uint8_t> header, std::uint64_t recordsEnd) {
  std::vector<std::uint8_t> seal(kSealSize);
  std::copy(kSealMagic.begin(), kSealMagic.end(), seal.begin());
  putU32(&seal[8], getU32(&header[20]));
  putU32(&seal[12], getU32(&header[60]));
  putU64(&seal[16], recordsEnd);
  putU32(&seal[28], crc32(0, std::span(seal.data(), 28)));
  return seal;
}

std::optional<Header> parseHeader(std::span<const std::uint8_t> h) {
  if (h.size() < kHeaderSize) return std::nullopt;
  auto is = [&](const std::array<std::uint8_t, 8>& magic) { return std::equal(magic.begin(), magic.end(), h.begin()); };
  Header header;
  header.sealed = is(kMagic);
  header.byteDigests = is(kByteDigestMagic);
  if (!header.sealed && !header.byteDigests && !is(kUnsealedMagic)) return std::nullopt;
  // The page size must match too, because every record size and offset is computed from it. Counts
  // and lengths are left to implausibility.
  if (getU32(&h[60]) != crc32(0, h.first(60)) || getU32(&h[8]) != kPageSize) return std::nullopt;
  header.rewritten = getU32(&h[12]);
  header.appended = getU32(&h[16]);
  header.salt = getU32(&h[20]);
  header.crc = getU32(&h[60]);
  header.originalLength = getU64(&h[24]);
  header.newLength = getU64(&h[32]);
  header.headerDigest = getU64(&h[40]);
  return header;
}

// Shows only that the seal is intact in itself; the caller must still compare its salt, header CRC
// and records' end with the header.
std::optional<Seal> parseSeal(std::span<const std::uint8_t> s) {
  if (s.size() < kSealSize || !std::equal(kSealMagic.begin(), kSealMagic.end(), s.begin()) ||
      getU32(&s[28]) != crc32(0, s.first(28))) {
    return std::nullopt;
  }
  return Seal{getU32(&s[8]), getU32(&s[12]), getU64(&s[16])};
}

std::string implausibility(const Header& h) {
  const std::uint64_t largest = std::uint64_t{format::kMaxPages} * kPageSize;
  if (h.originalLength % kPageSize != 0 || h.newLength % kPageSize != 0) {
    return "the file's lengths it records are not whole pages";
  }
  // Must precede the appended check, whose unsigned subtraction would otherwise wrap around.
  if (h.newLength < h.originalLength) return "the file's length after the update is below the one before";
  if (h.newLength > largest) return "the file's length after the update is beyond what Jet allows";
  // Each page is journaled at most once, so a file growing from 8192 to 12288 bytes allows two
  // rewritten pages and one appended.
  if (h.rewritten > h.originalLength / kPageSize) {
    return "it describes " + std::to_string(h.rewritten) + " rewritten pages of a file of " +
           std::to_string(h.originalLength / kPageSize);
  }
  if (h.appended > (h.newLength - h.originalLength) / kPageSize) {
    return "it describes " + std::to_string(h.appended) + " appended pages, more than the file grew by";
  }
  return {};
}

std::optional<RewrittenPage> decodeRewritten(const Header& h, std::span<const std::uint8_t> r) {
  if (r.size() != kRewrittenSize || !sealIntact(r.data(), kRewrittenSize, h.salt)) return std::nullopt;
  RewrittenPage page{getU32(r.data()), {}, getDigests(r.data() + 4 + kPageSize)};
  // Recovery writes the image at this page's offset, so the page must lie inside the old file:
  // with an old length of 8192, page 0 or 1.
  if (page.page >= h.originalLength / kPageSize) return std::nullopt;
  std::copy_n(r.begin() + 4, kPageSize, page.original.begin());
  return page;
}

std::optional<AppendedPage> decodeAppended(const Header& h, std::span<const std::uint8_t> r) {
  if (r.size() != kAppendedSize || !sealIntact(r.data(), kAppendedSize, h.salt)) return std::nullopt;
  AppendedPage page{getU32(r.data()), getDigests(r.data() + 4)};
  // Growing from 8192 to 12288 bytes, only page 2 passes.
  if (page.page < h.originalLength / kPageSize || page.page >= h.newLength / kPageSize) return std::nullopt;
  return page;
}

// Goes by the magic alone, so eight bytes are enough and no checksum is needed.
bool olderFormat(std::span<const std::uint8_t> h) {
  return h.size() >= kOlderMagic.size() && std::equal(kOlderMagic.begin(), kOlderMagic.end(), h.begin());
}

// Still recognises a journal whose header parseHeader rejected, so that a damaged one of these
// formats is not judged by the rules for sealed journals.
bool unsealedFormat(std::span<const std::uint8_t> h) {
  return h.size() >= kUnsealedMagic.size() && (std::equal(kUnsealedMagic.begin(), kUnsealedMagic.end(), h.begin()) ||
                                               std::equal(kByteDigestMagic.begin(), kByteDigestMagic.end(), h.begin()));
}

}  // namespace lorvanta::jet::journal

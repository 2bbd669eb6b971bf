// RC4 against published test vectors, the page encoding against a file
// Access encoded, and the pager over an encoded file: decoded pages above
// it, encoded bytes in the file and in what the journal is given.
#include "jet/page/page_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "jet/page/pager.h"
#include "jet/page/rc4.h"

namespace lorvanta::jet {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPage = format::kPageSize;

// Takes three characters per byte, two digits and a separator, so "06 0b " gives two bytes. The
// bound i + 1 keeps a lone trailing character from being read as a pair, and an empty text gives
// no bytes.
Bytes hex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Takes data by value because rc4Apply works in place, so the caller's bytes stay as they were.
// RC4 XORs its stream onto the data, so an all-zero input returns the bare stream.
Bytes rc4Of(const Bytes& key, Bytes data) {
  rc4Apply(key, data);
  return data;
}

// RFC 6229's 40-bit key at the offsets a page spans, the classic text
// vectors, and the header mask's stream from the format notes.
TEST(Rc4, MatchesPublishedTestVectors) {
  // 4112 bytes reach exactly the end of the last slice compared, 4096 + 16; a shorter stream would
  // send the iterators below past its end.
  const Bytes stream = rc4Of(hex("01 02 03 04 05 "), Bytes(4112, 0));
  const struct {
    std::size_t offset;
    const char* bytes;
  } rfc6229[] = {
      {0, "b2 39 63 05 f0 3d c0 27 cc c3 52 4a 0a 11 18 a8 "},
      {16, "69 82 94 4f 18 fc 82 d5 89 c4 03 a4 7a 0d 09 19 "},
      {4080, "06 83 26 a2 11 84 16 d2 1f 9d 04 b2 cd 1c a0 50 "},
      {4096, "ff 25 b5 89 95 99 67 07 e5 1f bd f0 8b 34 d8 75 "},
  };
  for (const auto& v : rfc6229) {
    EXPECT_EQ(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(v.offset),
                    stream.begin() + static_cast<std::ptrdiff_t>(v.offset + 16)),
              hex(v.bytes))
        << "offset " << v.offset;
  }
  auto text = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
  EXPECT_EQ(rc4Of(text("Key"), text("Plaintext")), hex("bb f3 16 e8 d9 40 af 0a d3 "));
  EXPECT_EQ(rc4Of(text("Wiki"), text("pedia")), hex("10 21 bf 04 20 "));
  EXPECT_EQ(rc4Of(text("Secret"), text("Attack at dawn")), hex("45 a0 1f 64 5f c3 5b 38 35 52 54 4b 9b f5 "));
  EXPECT_EQ(rc4Of(Bytes(std::begin(format::kHeaderRc4Key), std::end(format::kHeaderRc4Key)), Bytes(16, 0)),
            hex("b5 6f 03 62 61 08 c2 55 eb a9 67 72 43 3f 00 9c "));
}

// Access's own encoding: pages 1 and 2 decode to the global map's data page
// and the catalog's definition; page 0 is left alone; the same call encodes.
TEST(PageEncoding, DecodesWhatAccessEncoded) {
  LORVANTA_REQUIRE_FIXTURES();
  const Bytes file = testing::readBytes(testing::fixturesDir() / "encoded" / "access-encoded.mdb");
  // Pages 0 to 2 are copied out below, so a shorter file must stop the test here, before copy_n
  // reads past its end.
  ASSERT_GE(file.size(), 3 * kPage);
  const PageEncoding encoding(0xA7B773E0);
  const struct {
    std::uint32_t page;
    const char* raw;
    const char* decoded;
  } cases[] = {
      {1, "c6 e6 51 a6 ", "01 01 64 0f 01 00 00 00 "},
      {2, "f0 18 87 b1 ", "02 01 de 0b "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    PageData page;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(c.page * kPage), kPage, page.begin());
    const PageData stored = page;
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), hex(c.raw));
    encoding.apply(c.page, page);
    const Bytes expected = hex(c.decoded);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    // A second pass with the same page number gives the stored bytes back, because RC4 XORs the
    // same stream both ways. Comparing whole pages covers the bytes that the short expected prefix
    // leaves out.
    encoding.apply(c.page, page);
    EXPECT_TRUE(page == stored);
  }
  PageData page0;
  std::copy_n(file.begin(), kPage, page0.begin());
  const PageData before = page0;
  encoding.apply(0, page0);
  EXPECT_TRUE(page0 == before);
  PageEncoding(0).apply(1, page0);
  EXPECT_TRUE(page0 == before);
}

// Page p holds p+1 in its first byte and p+0x40 at its end, decoded.
PageData plainPage(std::uint32_t p) {
  PageData page{};
  page[0] = static_cast<std::uint8_t>(p + 1);
  page[kPage - 1] = static_cast<std::uint8_t>(p + 0x40);
  return page;
}

// Keeps copies of the page contents, since commit.images holds pointers and the test compares
// after commit has returned. A save replaces originals but appends to images, so the counts
// checked below hold for a single commit.
struct KeepingJournal : Journal {
  std::vector<std::pair<std::uint32_t, PageData>> originals, images;
  void save(const PendingCommit& commit) override {
    originals = commit.originals;
    for (const auto& [page, image] : commit.images) images.emplace_back(page, *image);
  }
  void clear() override {}
  void undo(RandomAccessFile&) override {}
};

TEST(PageEncoding, ThePagerDecodesWhatItReadsAndEncodesWhatItWritesAndJournals) {
  const PageEncoding encoding(0x1c2b3a49);
  Bytes bytes;
  // Page 0 goes through apply like the others but stays plain, so the file is an unencoded header
  // page followed by two encoded ones.
  for (std::uint32_t p = 0; p < 3; ++p) {
    PageData page = plainPage(p);
    encoding.apply(p, page);
    bytes.insert(bytes.end(), page.begin(), page.end());
  }
  const Bytes stored = bytes;
  auto file = std::make_unique<InMemoryFile>(bytes);
  // The reference survives the move below, as only the pointer changes hands; it is valid while
  // the pager keeps the file.
  const InMemoryFile& disk = *file;
  auto kept = std::make_shared<KeepingJournal>();
  Pager pager(std::move(file), [kept] { return kept; });
  EXPECT_EQ((*pager.page(0))[0], 1);
  pager.useDatabaseKey(encoding.databaseKey());
  for (std::uint32_t p = 0; p < 3; ++p) EXPECT_TRUE(*pager.page(p) == plainPage(p)) << "page " << p;
  // Page 0 was read once before the key was set and came from the cache in the loop, so the total
  // is 3 and not 4.
  EXPECT_EQ(pager.counters().pagesRead, 3u);

  pager.begin();
  // Page 2 is staged before page 0, yet the journal's lists are expected in ascending page order.
  pager.stage(2)[1] = 0x77;
  pager.stage(0)[1] = 0x66;
  const std::uint32_t added = pager.append();
  pager.stage(added)[0] = 0x99;
  EXPECT_TRUE(*pager.original(2) == plainPage(2));
  pager.commit();
  const KeepingJournal& journal = *kept;

  auto onDisk = [&](const Bytes& from, std::uint32_t p) {
    PageData page;
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(p * kPage), kPage, page.begin());
    return page;
  };
  auto encoded = [&](PageData page, std::uint32_t p) {
    encoding.apply(p, page);
    return page;
  };
  PageData two = plainPage(2), zero = plainPage(0), appended{};
  two[1] = 0x77;
  zero[1] = 0x66;
  appended[0] = 0x99;
  // The journal holds the bytes the file held and will hold, encoded.
  ASSERT_EQ(journal.originals.size(), 2u);
  // Two originals stand against three images because the appended page 3 had no earlier content to
  // keep.
  EXPECT_TRUE(journal.originals[0].second == onDisk(stored, 0));
  EXPECT_TRUE(journal.originals[1].second == onDisk(stored, 2));
  ASSERT_EQ(journal.images.size(), 3u);
  // Compared without encoded(), as page 0 is stored plain.
  EXPECT_TRUE(journal.images[0].second == zero);
  EXPECT_TRUE(journal.images[1].second == encoded(two, 2));
  EXPECT_TRUE(journal.images[2].second == encoded(appended, 3));
  for (const auto& [page, image] : journal.images) EXPECT_TRUE(onDisk(disk.bytes(), page) == image) << page;
  EXPECT_TRUE(onDisk(disk.bytes(), 1) == onDisk(stored, 1));
  // Encoding for the file must not leak into what the pager serves: after the commit it still
  // returns decoded pages.
  EXPECT_TRUE(*pager.page(2) == two);
  EXPECT_TRUE(*pager.page(3) == appended);
}

}  // namespace
}  // namespace lorvanta::jet

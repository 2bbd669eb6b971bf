// Lorvanta.exe's own resources: version record, manifest and icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "app_driver.h"

namespace lorvanta::test {
namespace {

// Holds two views of the program file: a copy of its version record and the file loaded for
// resource lookups. The pointers that query hands out lie inside version_, so they are good for
// the length of one test.
class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = programPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "Lorvanta.exe has no version record";
    version_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, version_.data()));
    // Loaded as data, the program's code does not run, yet the resource functions accept the
    // handle.
    module_ = LoadLibraryExW(path.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when module_ can still be null.
    if (module_) FreeLibrary(module_);
  }

  // An empty value counts as absent. The length is in characters for strings and in bytes for the
  // root block and the translation list.
  bool query(const std::wstring& block, void** value, UINT* length) {
    return VerQueryValueW(version_.data(), block.c_str(), value, length) && *length > 0;
  }
  // The block name joins language 0409 and code page 04B0, which is 1200 in decimal, the pair the
  // version test expects in the translation list.
  std::wstring string(const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    if (!query(L"\\StringFileInfo\\040904B0\\" + name, &value, &length)) return L"<absent>";
    return static_cast<const wchar_t*>(value);
  }
  // The names of the record's strings, read from its blocks (VerQueryValue
  // finds a name only when asked for it), in their order.
  std::vector<std::wstring> stringNames() {
    std::vector<std::wstring> names;
    const auto* record = reinterpret_cast<const BYTE*>(version_.data());
    // The buffer can be larger than the record, so the walk ends at the length the record states
    // for itself, but never beyond the buffer.
    const BYTE* end = record + std::min<size_t>(*reinterpret_cast<const WORD*>(record), version_.size());
    // A block: its length, the value's length, its type, its name, then
    // (each aligned to 4 bytes) its value and its child blocks.
    const auto childrenOf = [](const BYTE* block, size_t valueBytes) {
      // Three WORDs come before the name, hence the 6. For the root block, "VS_VERSION_INFO" with
      // its null takes 32 bytes, so the name ends at 38, the value starts at 40, and with 52 bytes
      // of fixed information the children start at 92.
      const auto* name = reinterpret_cast<const wchar_t*>(block + 6);
      const BYTE* value = block + 6 + (wcslen(name) + 1) * sizeof(wchar_t);
      value = block + ((value - block + 3) & ~3);
      return block + ((value + valueBytes - block + 3) & ~3);
    };
    const auto nameOf = [](const BYTE* block) { return std::wstring(reinterpret_cast<const wchar_t*>(block + 6)); };
    const auto next = [](const BYTE* block) {
      // A block's length leaves out the padding after it, so a block of 50 bytes is followed by
      // the next one at 52.
      return block + ((*reinterpret_cast<const WORD*>(block) + 3) & ~3);
    };
    // The second WORD of a block is the length of its value.
    const auto* fixed = childrenOf(record, reinterpret_cast<const WORD*>(record)[1]);
    for (const BYTE* info = fixed; info < end; info = next(info)) {
      // Passes over the sibling block that holds the translation list.
      if (nameOf(info) != L"StringFileInfo") continue;
      const BYTE* infoEnd = info + *reinterpret_cast<const WORD*>(info);
      // Neither this block nor its string tables have a value of their own, so the children follow
      // the padded name directly.
      for (const BYTE* table = childrenOf(info, 0); table < infoEnd; table = next(table)) {
        const BYTE* tableEnd = table + *reinterpret_cast<const WORD*>(table);
        for (const BYTE* entry = childrenOf(table, 0); entry < tableEnd; entry = next(entry))
          names.push_back(nameOf(entry));
      }
    }
    return names;
  }

  // Gives an empty string when the resource is absent. The bytes are copied by their stated size,
  // so zero bytes in icons survive.
  std::string resource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module_, name, type);
    if (!found) return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    return std::string(data, SizeofResource(module_, found));
  }

  std::vector<char> version_;
  HMODULE module_ = nullptr;
};

TEST_F(ResourcesTest, VersionRecordHoldsExactlyTheGivenFields) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(query(L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  // The project's version (1.0.0 gives 1.0.0.0 and "1.00").
  constexpr DWORD kMS = LORVANTA_VERSION_MAJOR << 16 | LORVANTA_VERSION_MINOR;
  // The patch number fills the high word and the fourth number stays zero: 1.0.0 gives 0x00010000
  // for kMS and 0 here.
  constexpr DWORD kLS = LORVANTA_VERSION_PATCH << 16;
  EXPECT_EQ(fixed->dwFileVersionMS, kMS);
  EXPECT_EQ(fixed->dwFileVersionLS, kLS);
  EXPECT_EQ(fixed->dwProductVersionMS, kMS);
  EXPECT_EQ(fixed->dwProductVersionLS, kLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));

  ASSERT_TRUE(query(L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u) << "one language only";
  // The four bytes are two WORDs, language first and then code page; a second language would make
  // it eight.
  EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 1200);

  EXPECT_EQ(string(L"FileVersion"), LORVANTA_VERSION_TEXT);
  EXPECT_EQ(string(L"ProductVersion"), LORVANTA_VERSION_TEXT);
  EXPECT_EQ(string(L"ProductName"), L"Lorvanta");
  EXPECT_EQ(string(L"InternalName"), L"Lorvanta");
  EXPECT_EQ(string(L"OriginalFilename"), L"Lorvanta.exe");
  EXPECT_EQ(string(L"CompanyName"), L"The Lorvanta developers");
  // Nothing else: no description, comment or legal-notice fields.
  EXPECT_EQ(stringNames(), (std::vector<std::wstring>{L"CompanyName", L"FileVersion", L"InternalName",
                                                       L"OriginalFilename", L"ProductName", L"ProductVersion"}));
}

// Resource 1 is the manifest Windows applies to a program when it starts. The search is on raw
// text, so quotes and spelling must match exactly.
TEST_F(ResourcesTest, ManifestAsksForCommonControls6AndDpiAwareness) {
  const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
}

#pragma pack(push, 2)
// One entry of the icon directory as stored in resources. The packing keeps it at 14 bytes;
// default alignment would pad it to 16 and misread any entry after the first.
struct IconGroupEntry {
  BYTE width, height, colorCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInResource;
  WORD id;
};
#pragma pack(pop)

TEST_F(ResourcesTest, IconIsOne32By32PictureIn256Colours) {
  const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), 6 + sizeof(IconGroupEntry));
  // The directory header is three WORDs, with the count in the last one at offset 4 and the
  // entries from offset 6.
  const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
  ASSERT_EQ(count, 1);
  const auto* entry = reinterpret_cast<const IconGroupEntry*>(group.data() + 6);
  EXPECT_EQ(entry->width, 32);
  EXPECT_EQ(entry->height, 32);

  // The directory only describes the picture; its id leads to the resource that holds the pixels.
  const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry->id));
  ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
  // The picture starts directly with the bitmap header, without a file header. Eight bits per
  // pixel give the 256 colours.
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
  EXPECT_EQ(header->biWidth, 32);
  EXPECT_EQ(header->biHeight, 64) << "the picture and its one-bit mask";
  EXPECT_EQ(header->biBitCount, 8);
}

}  // namespace
}  // namespace lorvanta::test

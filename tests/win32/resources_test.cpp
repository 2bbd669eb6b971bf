// Lorvanta.exe's own resources: version record, manifest and icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app_driver.h"

namespace lorvanta::test {
namespace {

class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = programPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "Lorvanta.exe has no version record";
    version_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, version_.data()));
    module_ = LoadLibraryExW(path.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  bool query(const std::wstring& block, void** value, UINT* length) {
    return VerQueryValueW(version_.data(), block.c_str(), value, length) && *length > 0;
  }
  std::wstring string(const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    if (!query(L"\\StringFileInfo\\040904B0\\" + name, &value, &length)) return L"<absent>";
    return static_cast<const wchar_t*>(value);
  }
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
  constexpr DWORD kLS = LORVANTA_VERSION_PATCH << 16;
  EXPECT_EQ(fixed->dwFileVersionMS, kMS);
  EXPECT_EQ(fixed->dwFileVersionLS, kLS);
  EXPECT_EQ(fixed->dwProductVersionMS, kMS);
  EXPECT_EQ(fixed->dwProductVersionLS, kLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));

  ASSERT_TRUE(query(L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u) << "one language only";
  EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 1200);

  EXPECT_EQ(string(L"FileVersion"), LORVANTA_VERSION_TEXT);
  EXPECT_EQ(string(L"ProductVersion"), LORVANTA_VERSION_TEXT);
  EXPECT_EQ(string(L"ProductName"), L"Lorvanta");
  EXPECT_EQ(string(L"InternalName"), L"Lorvanta");
  EXPECT_EQ(string(L"OriginalFilename"), L"Lorvanta.exe");
  EXPECT_EQ(string(L"FileDescription"), L"Lorvanta, code 455 (SSP) registration");
  EXPECT_EQ(string(L"CompanyName"), L"The Lorvanta developers");
  EXPECT_EQ(string(L"LegalCopyright"), L"Copyright (C) 2026 The Lorvanta developers. MIT License.");
  EXPECT_EQ(string(L"Comments"),
            L"Adds attachment-document code 455 (SSP) to the export-declaration database dbQOR.mdb");
  EXPECT_EQ(string(L"LegalTrademarks"), L"<absent>");
}

TEST_F(ResourcesTest, ManifestAsksForCommonControls6AndDpiAwareness) {
  const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
}

#pragma pack(push, 2)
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
  const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
  ASSERT_EQ(count, 1);
  const auto* entry = reinterpret_cast<const IconGroupEntry*>(group.data() + 6);
  EXPECT_EQ(entry->width, 32);
  EXPECT_EQ(entry->height, 32);

  const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry->id));
  ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
  EXPECT_EQ(header->biWidth, 32);
  EXPECT_EQ(header->biHeight, 64) << "the picture and its one-bit mask";
  EXPECT_EQ(header->biBitCount, 8);
}

}  // namespace
}  // namespace lorvanta::test

// This program carries the shell's Windows resources; it reads them back from its own file.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/wide_text.hpp"

namespace tivar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Loads the version resource of the running executable. An empty vector stands for failure of
// either API call, so callers have one thing to check. The block must outlive every pointer that
// VerQueryValueW hands out, because those point into it.
std::vector<BYTE> version_block() {
  std::wstring self = platform::to_wide(*platform::current_exe_path());
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(self.c_str(), &ignored);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(self.c_str(), 0, size, block.data())) block.clear();
  return block;
}

std::string string_value(std::vector<BYTE>& block, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  // The middle part of the key is language and code page in hexadecimal, 0000 and 04b0, the same
  // pair that the Translation check below expects.
  std::wstring key = L"\\StringFileInfo\\000004b0\\" + name;
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) return "<none>";
  // For string values the length counts characters, not bytes, and can include the terminator. The
  // loop below strips it, since it would otherwise stay in the std::wstring and break the
  // comparisons.
  std::wstring text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return platform::from_wide(text);
}

TEST(Resources, VersionInformation) {
  auto block = version_block();
  ASSERT_FALSE(block.empty()) << GetLastError();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020004u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020004u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  // Only the bits set in the mask are valid, so the others are left out of the check.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
  EXPECT_EQ(fixed->dwFileType, 1u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  // Here the length is in bytes: two WORDs, so exactly one language and code page pair. It must
  // hold before two elements are read.
  ASSERT_EQ(length, 4u);
  EXPECT_THAT(std::vector<WORD>(translation, translation + 2), ElementsAre(0x0000, 0x04B0));

  EXPECT_EQ(string_value(block, L"CompanyName"), "Tivar Ltd.");
  EXPECT_EQ(string_value(block, L"FileDescription"), "Tivar-pelk");
  EXPECT_EQ(string_value(block, L"FileVersion"), "2.4.0");
  EXPECT_EQ(string_value(block, L"ProductName"), "Tivar-pelk");
  EXPECT_EQ(string_value(block, L"ProductVersion"), "2.4.0");
  // A Persian notice: Arabic-script letters, read back as the same UTF-16 text.
  EXPECT_THAT(string_value(block, L"LegalCopyright"), HasSubstr("\xD8\xAA\xDB\x8C\xD9\x88\xD8\xA7\xD8\xB1"));
}

#pragma pack(push, 2)
// Two-byte packing matches the resource's layout: 4 + 2 + 2 + 4 + 2 = 14 bytes. Default alignment
// would pad the struct to 16, and every entry after the first would be read from the wrong offset.
struct GroupIconEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
struct GroupIconHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

TEST(Resources, IconGroupOfSevenSquare32BitImages) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(32512), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr) << GetLastError();
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(data, nullptr);
  const auto* header = reinterpret_cast<const GroupIconHeader*>(data);
  EXPECT_EQ(header->type, 1);
  // The count has to stop the test on a mismatch, because it bounds the loop over raw memory.
  ASSERT_EQ(header->count, 7);
  const auto* entries = reinterpret_cast<const GroupIconEntry*>(data + sizeof(GroupIconHeader));
  std::vector<int> sizes;
  for (int i = 0; i < header->count; ++i) {
    // A byte cannot hold 256, so the format stores that size as 0.
    int w = entries[i].width ? entries[i].width : 256, h = entries[i].height ? entries[i].height : 256;
    EXPECT_EQ(w, h);
    EXPECT_EQ(entries[i].bit_count, 32);
    sizes.push_back(w);
    // The group holds only descriptions. Each image is a separate RT_ICON resource found by the
    // entry's id, and its real size must agree with the size that the entry states.
    HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(entries[i].id), RT_ICON);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, image), entries[i].bytes);
  }
  EXPECT_THAT(sizes, ElementsAre(16, 24, 32, 48, 64, 128, 256));
  // The module handle matters: with null, LoadIconW looks among the system's predefined icons
  // instead of this program's.
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512));
  EXPECT_NE(icon, nullptr);
}

TEST(Resources, ManifestIsTheCommonControlsDependencyAlone) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr) << GetLastError();
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  // Resource data has no promised terminator, so the string is built from the explicit size.
  std::string xml(data, SizeofResource(nullptr, found));
  EXPECT_THAT(xml, HasSubstr("name=\"Microsoft.Windows.Common-Controls\""));
  EXPECT_THAT(xml, HasSubstr("version=\"6.0.0.0\""));
  EXPECT_THAT(xml, HasSubstr("processorArchitecture=\"*\""));
  EXPECT_THAT(xml, HasSubstr("language=\"*\""));
  EXPECT_THAT(xml, ::testing::Not(HasSubstr("trustInfo")));
  EXPECT_THAT(xml, ::testing::Not(HasSubstr("compatibility")));
}

}  // namespace
}  // namespace tivar

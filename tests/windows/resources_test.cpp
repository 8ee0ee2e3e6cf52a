// The program file's resources and settings as Windows reads them back: the icon
// group as the default window icon, the version information, the manifest and the
// main thread's stack.
#include "framework/context.hpp"
#include "framework/win32/window_icon.hpp"
#include "program_version.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace norvane::win32 {
namespace {

// Looks the resource up in the running program's own module (the null module handle). It answers
// an empty string when there is no such resource, and otherwise a copy of the resource's bytes, as
// long as SizeofResource reports.
std::string resource_bytes(const wchar_t* type, int id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found));
}

// The path of the running executable, read into a fixed buffer of MAX_PATH characters.
std::wstring own_path() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

TEST(WindowIcon, IsTheGroupsImageAtTheSystemIconSize) {
  // The expected image below is the 32-pixel one, so the test stops here at any other system icon
  // size rather than compare images of different sizes.
  ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32);
  const auto icon = read_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  const std::string expected = resource_bytes(RT_RCDATA, 1);  // the 32-pixel PNG, decoded at build time
  // 32 × 32 pixels at 4 bytes each (RGBA) make 4096 bytes.
  ASSERT_EQ(expected.size(), 32u * 32 * 4);
  // char may be signed, so each resource byte is turned back into an unsigned byte before the
  // comparison; for example, 0xFF read as char -1 compares as 255.
  EXPECT_TRUE(std::equal(icon->pixels.begin(), icon->pixels.end(), expected.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST(WindowIcon, TakesTransparencyFromTheMaskWhenTheColourImageHasNoAlpha) {
  // 2×2: colour pixels without alpha; the mask hides the right column.
  const std::uint32_t colour_bits[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
  // Each 32-bit pixel's top byte, its alpha, is zero, so the code under test can take no
  // transparency from the colour image.
  HBITMAP colour = CreateBitmap(2, 2, 1, 32, colour_bits);
  const std::uint16_t mask_rows[2] = {0x40, 0x40};  // 1bpp, word-aligned rows: second pixel set
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, mask_rows);
  // The fields in order: an icon rather than a cursor, a hotspot of 0,0, then the mask and the
  // colour bitmap.
  ICONINFO parts{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&parts);
  ASSERT_NE(icon, nullptr);
  const auto image = rgba_from_icon(icon, 2, 2);
  // The handles are released before the result is checked, so a failing ASSERT that returns early
  // leaves none behind.
  DestroyIcon(icon);
  DeleteObject(colour);
  DeleteObject(mask);
  ASSERT_TRUE(image.has_value());
  // A set mask bit means transparent, so the second pixel of each row gets alpha 0 and the first
  // gets 255. The colour 0x00112233 lies in memory as 33 22 11 00 (BGRA) and comes out as 11 22 33
  // (RGB).
  const std::vector<std::uint8_t> expected = {0x11, 0x22, 0x33, 255, 0x44, 0x55, 0x66, 0,
                                              0x77, 0x88, 0x99, 255, 0xAA, 0xBB, 0xCC, 0};
  EXPECT_EQ(image->pixels, expected);
}

TEST(VersionResource, ReadsTheProgramsVersionAndStrings) {
  const auto version = SemanticVersion::parse(kProgramVersion);
  ASSERT_TRUE(version);
  // This is the packed form of the fixed version fields: the major version in the high 16 bits and
  // the minor in the low, then the patch in the high half of the second word, with the fourth part
  // zero. For example, 1.4.2 gives 0x00010004 and 0x00020000.
  const auto high = static_cast<DWORD>((version->major << 16) | version->minor);
  const auto low = static_cast<DWORD>(version->patch << 16);
  const std::string text = kProgramVersion;
  // Widening char by char keeps the text only while the version string is ASCII.
  const std::wstring wide_text(text.begin(), text.end());
  const std::wstring path = own_path();
  DWORD ignored = 0;
  // A size of 0 means there is no version information, and the ASSERT below catches the resulting
  // empty vector.
  std::vector<char> data(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  ASSERT_FALSE(data.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  // The root query "\\" answers the VS_FIXEDFILEINFO block.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  // The first language and code-page pair is expected to be language 0 with code page 1200
  // (UTF-16).
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size));
  EXPECT_EQ(translation->language, 0);
  EXPECT_EQ(translation->code_page, 1200);

  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"CompanyName", L"norvane"},       {L"FileDescription", L"NorvaneMarkdown"},
      {L"FileVersion", wide_text},        {L"ProductName", L"NorvaneMarkdown"},
      {L"ProductVersion", wide_text}};
  for (const auto& [key, expected] : strings) {
    wchar_t* value = nullptr;
    // The string table's key is the language and code page in hex, 0000 and 04b0 (1200), matching
    // the translation checked above.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + key;
    // On failure, the reported size is printed with the message.
    ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &size)) << size;
    EXPECT_EQ(std::wstring(value), expected);
  }
}

TEST(Manifest, AsksForCommonControls6) {
  const std::string manifest = resource_bytes(RT_MANIFEST, 1);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
}

// The header of the program file set up as the editor's own, read from disk.
IMAGE_OPTIONAL_HEADER64 program_file_header() {
  std::wstring path = own_path();
  path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"windows_gui_probe.exe";
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  IMAGE_OPTIONAL_HEADER64 header{};
  if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return header;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
  const std::size_t at = static_cast<std::size_t>(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader);
  if (bytes.size() >= at + sizeof header) std::memcpy(&header, bytes.data() + at, sizeof header);
  return header;
}

TEST(ProgramFile, IsAWindowedProgramWithATwoMebibyteMainStack) {
  const IMAGE_OPTIONAL_HEADER64 header = program_file_header();
  EXPECT_EQ(header.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(header.SizeOfStackReserve, 2097152u);
}

}  // namespace
}  // namespace norvane::win32

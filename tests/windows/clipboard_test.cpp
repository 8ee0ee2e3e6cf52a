// The clipboard commands' Win32 side against the real (Wine's) clipboard.
#include "framework/win32/clipboard_win32.hpp"
#include "framework/win32/wide.hpp"
#include "windows_test_support.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

namespace norvane::win32 {
namespace {

// Builds a byte string from a list of small integers, each one taken as one byte, so a binary
// block can be spelled out byte by byte.
std::string bytes_of(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Round trip through the clipboard with multi-byte UTF-8, a character outside the BMP, a lone LF
// and a CRLF; equality means no line-break conversion happens in either direction.
TEST(Clipboard, TextWithCjkAndLineBreaksComesBackUnchanged) {
  const std::string text = "第一行\n第二行 ✓\r\n\t𝄞 end";
  ASSERT_TRUE(write_clipboard_text(text).ok());
  EXPECT_EQ(read_clipboard_text(), text);
}

TEST(Clipboard, WritingTheEmptyTextLeavesOneNulUnit) {
  // Empty text still puts a CF_UNICODETEXT object on the clipboard; its GlobalSize of 2 bytes is
  // exactly one UTF-16 NUL terminator.
  ASSERT_TRUE(write_clipboard_text("").ok());
  // The clipboard must be opened, here with no owner window, before GetClipboardData, and closed
  // again before read_clipboard_text opens it itself.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(GlobalSize(data), 2u);
  CloseClipboard();
  EXPECT_EQ(read_clipboard_text(), "");
}

TEST(Clipboard, ReadingStopsAtTheFirstNul) {
  // The explicit length 12 keeps the embedded NUL inside the std::string; only the 6 bytes before
  // it are expected back.
  ASSERT_TRUE(write_clipboard_text(std::string("before\0after", 12)).ok());
  EXPECT_EQ(read_clipboard_text(), "before");
}

TEST(Clipboard, DropFilesBlockForAShortPathIs38Bytes) {
  const std::string block = drop_files_block(L"C:\\a.md");
  // A 20-byte DROPFILES header whose first four bytes hold the little-endian offset 20 of the file
  // list and whose bytes 16 to 19 hold 1, the wide-character flag. After it come 7 UTF-16 units of
  // the path (14 bytes) and two NUL units (4 bytes): 20 + 14 + 4 = 38.
  const std::string expected = bytes_of({20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                         'C', 0, ':', 0, '\\', 0, 'a', 0, '.', 0, 'm', 0, 'd', 0, 0, 0, 0, 0});
  EXPECT_EQ(block.size(), 38u);
  EXPECT_EQ(block, expected);
}

TEST(Clipboard, DropFilesBlockCarriesNonAsciiPathsAsUtf16) {
  const std::wstring path = L"D:\\笔记\\é𝄞.md";  // 𝄞 is two units
  const std::string block = drop_files_block(path);
  // Two bytes per UTF-16 unit, plus 20 header bytes, plus 4 bytes for the closing NUL pair.
  // path.size() already counts 𝄞 as two units.
  ASSERT_EQ(block.size(), 2 * path.size() + 24);
  // The path's units begin right after the header, at byte 20.
  EXPECT_EQ(std::memcmp(block.data() + 20, path.data(), 2 * path.size()), 0);
  EXPECT_EQ(block.substr(block.size() - 4), std::string(4, '\0'));
}

TEST(Clipboard, CopiedFileIsOfferedAsAFileDropAndNoText) {
  const std::string path = "C:\\文档\\a b.md";
  ASSERT_TRUE(copy_file_to_clipboard(path).ok());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_HDROP);
  ASSERT_NE(data, nullptr);
  // The same size rule as the block itself, so the global object holds nothing but that block.
  EXPECT_EQ(GlobalSize(data), 2 * wide(path).size() + 24);
  const auto drop = static_cast<HDROP>(data);
  // Index 0xFFFFFFFF makes DragQueryFileW return the number of files instead of copying a name.
  ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 1u);
  wchar_t name[MAX_PATH];
  DragQueryFileW(drop, 0, name, MAX_PATH);
  CloseClipboard();
  EXPECT_EQ(narrow(name), path);
  EXPECT_EQ(read_clipboard_text(), "");  // a file list only: no text
}

TEST(Clipboard, FailureTextsNameTheCodeAndTheSystemsMessage) {
  const std::string text = clipboard_error_text(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(text.starts_with("OSError(5): ")) << text;
  EXPECT_GT(text.size(), std::string("OSError(5): ").size());
  // The system's message is expected on a single line, without its trailing line break.
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(Clipboard, CopyFailsAtOnceWhileAnotherProgramHoldsTheClipboard) {
  // Both results are assigned inside the block while the holder keeps the clipboard open, and they
  // are checked only after it has been released.
  Result<Unit> copied = Unit{}, written = Unit{};
  {
    testing::ClipboardHolder holder;
    copied = copy_file_to_clipboard("C:\\a.md");
    written = write_clipboard_text("x");
  }
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), "无法打开剪贴板");
  ASSERT_FALSE(written.ok());
  EXPECT_TRUE(written.error().starts_with("OSError(")) << written.error();
}

TEST(Clipboard, TextTriesElevenTimesBeforeGivingUpOnAnotherProgramsHold) {
  testing::ClipboardHolder holder;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(write_clipboard_text("x").ok());
  // Ten pauses of 5 ms lie between the eleven attempts; a copied file tries once.
  EXPECT_GE(GetTickCount() - start, 45u);
}

}  // namespace
}  // namespace norvane::win32

// Reading and writing files on Windows, with the system's error texts, and the path
// rules of Windows paths.
#include "framework/files.hpp"
#include "framework/fs.hpp"
#include "windows_test_support.hpp"

#include <gtest/gtest.h>

namespace norvane::fs {
namespace {

using norvane::testing::is_os_error_text;
using norvane::testing::TempFolder;

// The limit is 1 MiB (1,048,576 bytes), far above the files these tests write.
constexpr std::uint64_t kLimit = 1 << 20;

// replace_file_contents takes the total size and a writer that pushes pieces through the sink;
// here the whole text is one piece.
Result<Unit> save(const std::string& path, const std::string& text) {
  return replace_file_contents(path, text.size(), [&](const PieceSink& put) { put(text); });
}

TEST(ReadFile, AnswersEveryByteOrTheSystemsText) {
  TempFolder dir;
  dir.write("a.md", std::string("a\r\nb\0c", 6));
  dir.write("笔记 é.md", "中文");
  // Every byte comes back as stored, including the CRLF and the embedded NUL.
  EXPECT_EQ(read_regular_file(dir.file("a.md"), kLimit).value(), std::string("a\r\nb\0c", 6));
  EXPECT_EQ(read_regular_file(dir.file("笔记 é.md"), kLimit).value(), "中文");

  const struct {
    std::string path;
    int code;
  } failures[] = {
      {dir.file("missing.md"), ERROR_FILE_NOT_FOUND},
      {dir.file("no-folder\\a.md"), ERROR_PATH_NOT_FOUND},
      {dir.text(), ERROR_ACCESS_DENIED},  // a folder
  };
  for (const auto& c : failures) {
    const auto read = read_regular_file(c.path, kLimit);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_TRUE(is_os_error_text(read.error(), c.code)) << read.error();
  }
  // A path with an embedded NUL is refused with a fixed message instead of a system error.
  EXPECT_EQ(read_regular_file(dir.file("a") + std::string("\0b", 2), kLimit).error(),
            "strings passed to WinAPI cannot contain NULs");
}

TEST(ReadFile, RefusesAFileLargerThanTheLimit) {
  TempFolder dir;
  dir.write("big.md", std::string(2048, 'x'));
  // A 2048-byte file against a limit of 1024 fails with the text of too_large_failure for that
  // same limit.
  EXPECT_EQ(read_regular_file(dir.file("big.md"), 1024).error(), too_large_failure(1024).text);
}

TEST(ReadFile, LetsOthersWriteAndDeleteWhileItReads) {
  TempFolder dir;
  dir.write("held.md", "old");
  // Another program holds the file open with full sharing, as editors do.
  HANDLE other = CreateFileW(win32::wide(dir.file("held.md")).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // Reading and replacing must both succeed while the other handle is open, because that handle
  // shares read, write and delete.
  EXPECT_EQ(read_regular_file(dir.file("held.md"), kLimit).value(), "old");
  EXPECT_TRUE(save(dir.file("held.md"), "new").ok());
  CloseHandle(other);
  // The new contents must still be there once the other handle has closed.
  EXPECT_EQ(dir.read("held.md"), "new");
}

TEST(WriteFile, CreatesReplacesAndFailsWithTheSystemsText) {
  TempFolder dir;
  ASSERT_TRUE(save(dir.file("新.md"), "a\r\nb").ok());
  EXPECT_EQ(dir.read("新.md"), "a\r\nb");
  // Replacing with shorter content must leave none of the old bytes behind.
  ASSERT_TRUE(save(dir.file("新.md"), "x").ok());
  EXPECT_EQ(dir.read("新.md"), "x");
  ASSERT_TRUE(save(dir.file("empty.md"), "").ok());
  EXPECT_EQ(dir.read("empty.md"), "");

  const auto no_folder = save(dir.file("no-folder\\a.md"), "x");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_TRUE(is_os_error_text(no_folder.error(), ERROR_PATH_NOT_FOUND)) << no_folder.error();
  // A failed save must not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(win32::wide(dir.file("no-folder"))));

  const auto folder = save(dir.text(), "x");
  ASSERT_FALSE(folder.ok());
  EXPECT_TRUE(is_os_error_text(folder.error(), ERROR_ACCESS_DENIED)) << folder.error();
}

TEST(WriteFile, KeepsAHiddenFileHidden) {
  TempFolder dir;
  dir.write("hidden.md", "old");
  const std::wstring hidden = win32::wide(dir.file("hidden.md"));
  SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(save(dir.file("hidden.md"), "new").ok());
  EXPECT_EQ(dir.read("hidden.md"), "new");
  // The hidden attribute must survive replacing the contents.
  EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

}

TEST(WriteFile, LeavesAReadOnlyFileUntouched) {
  TempFolder dir;
  dir.write("locked.md", "keep");
  const std::wstring locked = win32::wide(dir.file("locked.md"));
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  // Wine keeps the attribute as the file's Unix permissions, which root passes by.
  HANDLE probe = CreateFileW(locked.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this system lets the user write read-only files (Wine run as root)";
  }
  const auto written = save(dir.file("locked.md"), "new");
  ASSERT_FALSE(written.ok());
  EXPECT_TRUE(is_os_error_text(written.error(), ERROR_ACCESS_DENIED)) << written.error();
  EXPECT_EQ(dir.read("locked.md"), "keep");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(win32::wide(dir.text())),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(PathKind, TellsFilesFromFoldersAndMissingPaths) {
  TempFolder dir;
  dir.write("a.md", "x");
  EXPECT_EQ(path_kind(dir.file("a.md")), PathKind::File);
  EXPECT_EQ(path_kind(dir.text()), PathKind::Folder);
  EXPECT_EQ(path_kind(dir.file("missing")), PathKind::Missing);
  // An empty path counts as missing.
  EXPECT_EQ(path_kind(""), PathKind::Missing);
  EXPECT_EQ(path_kind("NUL"), PathKind::Other);  // a device: never read as a document
  EXPECT_FALSE(path_is_file("NUL"));
  // A device such as NUL is refused with the not-regular failure.
  EXPECT_EQ(read_regular_file("NUL", kLimit).error(), not_regular_failure().text);
  EXPECT_TRUE(path_is_file(dir.file("a.md")));
  EXPECT_FALSE(path_is_file(dir.text()));
  EXPECT_TRUE(path_exists(dir.text()));
  // A file another program holds without sharing it still exists.
  HANDLE locked = CreateFileW(win32::wide(dir.file("a.md")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(path_kind(dir.file("a.md")), PathKind::File);
  CloseHandle(locked);
}

TEST(ErrorText, EndsWithTheCodeAndFallsBackForUnknownCodes) {
  EXPECT_TRUE(is_os_error_text(os_error_text(ERROR_FILE_NOT_FOUND), 2)) << os_error_text(2);
  EXPECT_EQ(os_error_text(ERROR_FILE_NOT_FOUND).find_first_of("\r\n"), std::string::npos);
  // 0x3FFF0001 is 1073676289 in decimal, the number that appears in both parts of the fallback
  // text.
  const std::string unknown = os_error_text(0x3FFF0001);
  EXPECT_TRUE(unknown.starts_with("OS Error 1073676289 (FormatMessageW() returned error ")) << unknown;
  EXPECT_TRUE(unknown.ends_with(" (os error 1073676289)")) << unknown;
}

TEST(ErrorText, ACodeWithTheNtStatusBitIsLookedUpAmongNtdllsMessages) {
  wchar_t probe[64];
  // Probes whether NTDLL has a message for 0xC0000022. Without one, the lookup under test cannot
  // succeed, so the test is skipped.
  if (FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, GetModuleHandleW(L"NTDLL.DLL"),
                     0xC0000022u, 0, probe, 64, nullptr) == 0) {
    GTEST_SKIP() << "this system's NTDLL carries no message table (Wine's does not)";
  }
  // 0xC0000022 with bit 28 (0x10000000) set gives 0xD0000022. As an int, the value is negative.
  const int nt_access_denied = static_cast<int>(0xD0000022u);  // STATUS_ACCESS_DENIED with bit 28
  EXPECT_TRUE(is_os_error_text(os_error_text(nt_access_denied), nt_access_denied)) << os_error_text(nt_access_denied);
}

TEST(Paths, JoinAndLastComponentFollowWindowsSeparatorsAndRoots) {
  // A root such as "C:\\" gets no extra separator, and a trailing forward slash serves as the
  // separator. In every other case a backslash is added, even after forward slashes.
  EXPECT_EQ(path_join("C:\\notes", "a.md"), "C:\\notes\\a.md");
  EXPECT_EQ(path_join("C:\\", "a.md"), "C:\\a.md");
  EXPECT_EQ(path_join("C:/notes/", "a.md"), "C:/notes/a.md");
  EXPECT_EQ(path_join("C:/notes", "a.md"), "C:/notes\\a.md");
  // A trailing separator or "." yields the parent's name, "notes". Drive roots, bare drives, UNC
  // share roots, "\\\\?\\" roots and a trailing ".." yield empty. The drive-relative "C:a.md"
  // yields "a.md".
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\notes\\a.md", "a.md"}, {"C:/notes/a.md", "a.md"}, {"C:\\notes\\", "notes"},
      {"C:\\notes\\.", "notes"},   {"C:\\", ""},              {"C:", ""},
      {"C:a.md", "a.md"},          {"\\\\server\\share", ""}, {"\\\\server\\share\\x.md", "x.md"},
      {"\\\\?\\C:\\", ""},         {"C:\\notes\\..", ""},     {"a.md", "a.md"},
  };
  for (const auto& [path, last] : cases) EXPECT_EQ(last_path_component(path), last) << path;
}

}  // namespace
}  // namespace norvane::fs

// The text-file and folder commands on Windows, through the program's dispatcher:
// the same command core as on Linux, with Windows paths and the system's texts.
#include "app/commands/dispatcher.hpp"
#include "fake_platform.hpp"
#include "framework/clipboard.hpp"
#include "framework/shell.hpp"
#include "windows_test_support.hpp"

#include <gtest/gtest.h>

namespace norvane::testing {
namespace {

// Fixture: a test app on a fake platform with one window, "main", driven by the program's command
// dispatcher, plus a temporary folder for the files the commands touch.
class WindowsCommandTest : public ::testing::Test {
 protected:
  WindowsCommandTest() : log_(std::make_shared<FakePlatform::Log>()) {
    log_->windows = {"main"};
    // File commands answer before call_command returns, as the record checks expect.
    log_->background = FakePlatform::Log::Background::AtOnce;
    app_ = make_test_app(log_, command_dispatcher);
  }
  // Calls a command from window "main" and requires the dispatcher to accept it. The returned
  // value carries its own "ok" field for the file operation's outcome, so a failed read still
  // passes this check.
  Json record(const std::string& command, const Json& args) {
    const Answer a = call_command(*app_, "main", command, args);
    EXPECT_TRUE(a.ok) << command << " rejected: " << a.value.dump();
    return a.value;
  }

  std::shared_ptr<FakePlatform::Log> log_;
  std::unique_ptr<App> app_;
  TempFolder dir_;
};

TEST_F(WindowsCommandTest, ReadsFilesAsDocumentTextWithTheirLineEnding) {
  // Bytes on disk, the text and line ending expected back, and the optional flags. An empty file
  // reports "\n". A lone CR becomes a line break but does not make the ending "\r\n". Invalid
  // UTF-8 such as E0 80 turns into two U+FFFD characters and sets lossy.
  const struct {
    std::string bytes, text, eol;
    bool lossy = false;
    bool bom = false;
  } cases[] = {
      {"", "", "\n"},
      {"\xEF\xBB\xBF", "", "\n", false, true},
      {"a\r\nb\nc", "a\nb\nc", "\r\n"},
      {"a\rb", "a\nb", "\n"},
      {"\r\r\n", "\n\n", "\r\n"},
      {"\xE0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\n", true},
      {"中文\r\n", "中文\n", "\r\n"},
  };
  for (const auto& c : cases) {
    // The same file name is written each round, so every case replaces the previous contents.
    dir_.write("笔记.md", c.bytes);
    const Json r = record("read_text_file", {{"path", dir_.file("笔记.md")}});
    Json expected({{"ok", true}, {"path", dir_.file("笔记.md")}, {"name", "笔记.md"}, {"text", c.text},
                   {"eol", c.eol}});
    // The answer carries "bom" and "lossy" only when they are true, so the expected object adds
    // them only then.
    if (c.bom) expected["bom"] = true;
    if (c.lossy) expected["lossy"] = true;
    EXPECT_EQ(r, expected);
  }
}

TEST_F(WindowsCommandTest, WritesTheDocumentsLineEndingByteForByte) {
  // Each LF in the content is written as the given ending, and an empty ending writes the content
  // unchanged. A CR that is already there is kept, so "a\r\nb" with "\r\n" becomes "a\r\r\nb".
  const struct {
    std::string content, eol, bytes;
  } cases[] = {
      {"a\nb", "\r\n", "a\r\nb"},
      {"a\nb", "\n", "a\nb"},
      {"a\nb", "", "a\nb"},
      {"a\r\nb", "\r\n", "a\r\r\nb"},
  };
  for (const auto& c : cases) {
    const Json r = record("write_text_file", {{"path", dir_.file("a.md")}, {"content", c.content}, {"eol", c.eol}});
    // A successful write echoes the path, name and ending, with empty text.
    EXPECT_EQ(r, Json({{"ok", true}, {"path", dir_.file("a.md")}, {"name", "a.md"}, {"text", ""}, {"eol", c.eol}}));
    EXPECT_EQ(dir_.read("a.md"), c.bytes);
  }
}

TEST_F(WindowsCommandTest, FailuresCarryTheSystemsText) {
  const struct {
    const char* command;
    std::string path;
    int code;
  } cases[] = {
      {"read_text_file", dir_.file("missing.md"), 2},
      {"read_text_file", dir_.text(), 5},
      {"write_text_file", dir_.file("no-folder\\a.md"), 3},
      {"write_text_file", dir_.text(), 5},
  };
  for (const auto& c : cases) {
    // One argument set serves both commands.
    const Json r = record(c.command, {{"path", c.path}, {"content", "x"}, {"eol", "\n"}});
    // A failure answer has exactly two keys, "ok" and "error".
    ASSERT_EQ(r.size(), 2u) << r.dump();
    EXPECT_EQ(r["ok"], false);
    EXPECT_TRUE(is_os_error_text(r["error"].get<std::string>(), c.code)) << c.command << " " << r.dump();
  }
}

TEST_F(WindowsCommandTest, ListsSubFoldersFirstThenDocumentsEachByLowerCasedName) {
  // The entries show which names are listed. ".git" is left out and so are the dot file
  // ".notes.md", "x.", "README" and "c.mdx", while md, Markdown and TXT extensions in any case are
  // kept. Folders come first.
  for (const char* folder : {"Zed", "b-notes", ".git"}) std::filesystem::create_directory(win32::wide(dir_.file(folder)));
  for (const char* file : {"b.md", "A.md", "C.MD", "ab.md", "abc.md", "a.b.md", "a_b.md", "10.md", "2.md", "é.md",
                           "x.", "README", "c.mdx", ".notes.md", "note.Markdown", "b.TXT"}) {
    dir_.write(file, "");
  }
  const Json r = record("read_dir", {{"path", dir_.text()}});
  ASSERT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["path"], dir_.text());
  // The expected folder name is the last component of the wide path, converted back to UTF-8.
  EXPECT_EQ(r["name"], win32::narrow(std::filesystem::path(win32::wide(dir_.text())).filename().wstring()));
  std::vector<std::string> names;
  for (const Json& e : r["entries"]) {
    names.push_back(e["name"]);
    // Each entry's path is the folder text, a backslash, and the entry name.
    EXPECT_EQ(e["path"], dir_.text() + "\\" + e["name"].get<std::string>());
  }
  // The order is a plain comparison of lower-cased bytes, not a numeric or locale order. "10.md"
  // precedes "2.md"; in "a.b.md" < "a.md" < "a_b.md" < "ab.md", '.' (0x2E) sorts before '_'
  // (0x5F), which sorts before 'b'. "é.md" comes last because its first UTF-8 byte is 0xC3.
  const std::vector<std::string> expected = {"b-notes", "Zed",    "10.md",  "2.md",         "a.b.md",
                                             "A.md",    "a_b.md", "ab.md",  "abc.md",       "b.md",
                                             "b.TXT",   "C.MD",   "note.Markdown", "é.md"};
  EXPECT_EQ(names, expected);
  // Entry 0 is the folder "b-notes" and entry 2 is "10.md", the first document.
  EXPECT_EQ(r["entries"][0]["isDir"], true);
  EXPECT_EQ(r["entries"][2]["isDir"], false);
}

TEST_F(WindowsCommandTest, ListingAFileOrAMissingFolderFails) {
  dir_.write("a.md", "");
  for (const std::string& path : {dir_.file("a.md"), dir_.file("missing")}) {
    const Json r = record("read_dir", {{"path", path}});
    EXPECT_EQ(r["ok"], false) << r.dump();
    // The error is expected to end with a closing parenthesis, as the system's error texts end
    // with their bracketed code.
    EXPECT_TRUE(r["error"].get<std::string>().ends_with(")")) << r.dump();
  }
}

TEST_F(WindowsCommandTest, ClipboardCommandsUseTheSystemClipboardAndItsTexts) {
  // The real desktop clipboard replaces the fake one, so the commands below reach the system
  // clipboard.
  app_->services().clipboard = make_desktop_clipboard();
  const std::string text = "标题\n\n- 一\n- 二";
  // A successful clipboard write answers a null value, not a record.
  EXPECT_EQ(call_command(*app_, "main", "write_clipboard_text", {{"text", text}}).value, nullptr);
  EXPECT_EQ(call_command(*app_, "main", "read_clipboard_text").value, text);

  // The holder lives until the end of the test, so both calls below find the clipboard taken. The
  // copy fails with its fixed message and the text write with a system error text.
  ClipboardHolder holder;
  const Answer copied = call_command(*app_, "main", "copy_file_to_clipboard", {{"path", "C:\\a.md"}});
  EXPECT_FALSE(copied.ok);
  EXPECT_EQ(copied.value, "无法打开剪贴板");
  const Answer written = call_command(*app_, "main", "write_clipboard_text", {{"text", "x"}});
  EXPECT_FALSE(written.ok);
  EXPECT_TRUE(written.value.get<std::string>().starts_with("OSError(")) << written.value.dump();
}

// What the file manager's stand-in was started with, once it has run.
std::wstring file_manager_command_line() {
  wchar_t folder[MAX_PATH + 1];
  // GetTempPathW writes at most MAX_PATH + 1 characters including the NUL, which matches the
  // buffer.
  GetTempPathW(MAX_PATH + 1, folder);
  const std::filesystem::path record = std::filesystem::path(folder) / L"norvane-explorer.txt";
  // Polls up to 200 times, 50 ms apart, for about 10 s. Sleep sits in the increment, so the first
  // read happens at once.
  for (int i = 0; i < 200; ++i, Sleep(50)) {
    std::ifstream in(record, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or still-empty record reads as no bytes, and polling continues.
    if (!bytes.empty()) {
      in.close();
      // Removing the record makes the next case wait for a fresh one instead of rereading this
      // one.
      std::filesystem::remove(record);
      // The record holds UTF-16 units of two bytes each, and the division drops any odd trailing
      // byte.
      return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    }
  }
  // A readable sentence instead of an empty string, so a failed comparison shows what went wrong.
  return L"(the file manager was not started)";
}

TEST_F(WindowsCommandTest, TheFileManagerIsStartedWithOneArgument) {
  app_->services().shell = make_desktop_shell();
  std::filesystem::create_directory(win32::wide(dir_.file("My Notes")));
  dir_.write("My Notes\\a.md", "x");
  const std::string file = dir_.file("My Notes\\a.md");
  const struct {
    const char* command;
    Json args;
    std::wstring line;
  } cases[] = {
      {"reveal_in_explorer", {{"path", file}}, L"explorer \"/select," + win32::wide(file) + L"\""},
      {"reveal_in_explorer", {{"path", dir_.text()}}, L"explorer " + win32::wide(dir_.text())},
      {"open_external", {{"url", "https://example.com/a?b=c"}}, L"explorer https://example.com/a?b=c"},
  };
  for (const auto& c : cases) {
    // Each case waits for its own record before the next command starts the file manager again.
    const Answer a = call_command(*app_, "main", c.command, c.args);
    EXPECT_TRUE(a.ok) << a.value.dump();
    EXPECT_EQ(file_manager_command_line(), c.line) << c.command;
  }
}

}  // namespace
}  // namespace norvane::testing

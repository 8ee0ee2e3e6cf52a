// The clipboard commands against a recording clipboard: what reaches the clipboard,
// the answers, and the failures the page may show.
#include "command_test_support.hpp"
#include "framework/clipboard.hpp"

#include <unistd.h>

namespace norvane::testing {
namespace {

// Records every placement; reads wait until the test hands the clipboard's text over.
class FakeClipboard : public ClipboardService {
 public:
  // One write the clipboard took; kind tells write_text from write_file.
  struct Placed {
    std::string kind;  // "text" or "file"
    std::string content;
  };
  std::vector<Placed> placed;
  // What every write answers. Only Placed is recorded, so failure tests see placed unchanged.
  ClipboardOutcome outcome = ClipboardOutcome::Placed;
  std::optional<std::string> own_failure_text;
  // Callbacks of reads not yet answered, oldest first; hand_over answers them one at a time.
  std::vector<std::function<void(std::optional<std::string>)>> reads;

  void read_text(std::function<void(std::optional<std::string>)> done) override {
    reads.push_back(std::move(done));
  }
  ClipboardOutcome write_text(const std::string& text) override { return record("text", text); }
  ClipboardOutcome write_file(const std::string& absolute_path) override { return record("file", absolute_path); }
  std::optional<std::string> failure_text() const override { return own_failure_text; }

  // The clipboard's owner answers the oldest waiting read.
  void hand_over(std::optional<std::string> text) {
    ASSERT_FALSE(reads.empty()) << "nobody asked for the clipboard's text";
    // The callback is taken out and erased before it runs, so a read started from inside it joins
    // the queue without disturbing the one being answered.
    auto done = std::move(reads.front());
    reads.erase(reads.begin());
    done(std::move(text));
  }

 private:
  ClipboardOutcome record(std::string kind, const std::string& content) {
    if (outcome == ClipboardOutcome::Placed) placed.push_back({std::move(kind), content});
    return outcome;
  }
};

class ClipboardCommandsTest : public CommandTest {
 protected:
  // Installs the fake in the application's services so the clipboard commands find it; a test may
  // later set the service to nullptr.
  ClipboardCommandsTest() : clipboard_(std::make_shared<FakeClipboard>()) { app_->services().clipboard = clipboard_; }

  // The process's current folder, or empty when getcwd fails. Relative paths are expected to be
  // offered joined to it.
  std::string working_folder() const {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
  }

  std::shared_ptr<FakeClipboard> clipboard_;
};

// Each text must reach the clipboard unchanged and be answered with JSON null. This includes the
// empty string, CRLF line ends and an embedded NUL kept by building the string with an explicit
// length of 3.
TEST_F(ClipboardCommandsTest, WritesTextByteForByteAndAnswersNull) {
  for (const std::string& text :
       std::vector<std::string>{"", "a\nb\n", "a\r\nb", "中文 ✓ 😀", std::string("a\0b", 3)}) {
    const Answer a = call("write_clipboard_text", {{"text", text}});
    EXPECT_TRUE(a.ok) << a.value.dump();
    EXPECT_EQ(a.value, nullptr);
    ASSERT_FALSE(clipboard_->placed.empty());
    EXPECT_EQ(clipboard_->placed.back().kind, "text");
    EXPECT_EQ(clipboard_->placed.back().content, text);
  }
}

// A path is made absolute against the current folder without any check that it exists. "-rf
// notes.md" is offered as cwd + "/-rf notes.md", and the missing file is offered too.
TEST_F(ClipboardCommandsTest, OffersTheFileUnderItsAbsolutePathWhetherOrNotItExists) {
  write_bytes(dir_ / "note.md", "x");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {dir_ / "note.md", dir_ / "note.md"},
      {dir_.path(), dir_.path()},
      {dir_ / "missing.md", dir_ / "missing.md"},
      {"-rf notes.md", working_folder() + "/-rf notes.md"},
      {"sub/笔记.md", working_folder() + "/sub/笔记.md"},
  };
  for (const auto& [path, offered] : cases) {
    const Answer a = call("copy_file_to_clipboard", {{"path", path}});
    EXPECT_EQ(a.value, nullptr) << path;
    ASSERT_FALSE(clipboard_->placed.empty());
    EXPECT_EQ(clipboard_->placed.back().kind, "file");
    EXPECT_EQ(clipboard_->placed.back().content, offered);
  }
}

// An empty path gets the generic write-failure text, and a path with an embedded NUL (the length
// 11 keeps the byte) gets its own text. Neither reaches the clipboard.
TEST_F(ClipboardCommandsTest, APathThatNamesNoFileIsRefusedWithoutTouchingTheClipboard) {
  EXPECT_EQ(call("copy_file_to_clipboard", {{"path", ""}}).value, "写入剪贴板失败");
  EXPECT_EQ(call("copy_file_to_clipboard", {{"path", std::string("/tmp/a\0b.md", 11)}}).value,
            "路径中含有 NUL 字符，无法使用");
  EXPECT_TRUE(clipboard_->placed.empty());
}

// Each failing outcome maps to one fixed text, the same for both writing commands; Unavailable and
// Refused give different texts.
TEST_F(ClipboardCommandsTest, FailuresRejectWithTheFixedTexts) {
  struct Case {
    ClipboardOutcome outcome;
    std::string rejection;
  };
  for (const Case& c : {Case{ClipboardOutcome::Unavailable, "无法打开剪贴板"},
                        Case{ClipboardOutcome::Refused, "写入剪贴板失败"}}) {
    clipboard_->outcome = c.outcome;
    for (const auto& [command, args] : {std::pair{"write_clipboard_text", Json{{"text", "a"}}},
                                        std::pair{"copy_file_to_clipboard", Json{{"path", "/a.md"}}}}) {
      const Answer a = call(command, args);
      EXPECT_FALSE(a.ok) << command;
      EXPECT_EQ(a.value, c.rejection) << command;
    }
  }
  // A desktop that names its failure itself is shown as it says.
  clipboard_->outcome = ClipboardOutcome::Refused;
  // A failure text supplied by the clipboard replaces the fixed text of a Refused write.
  clipboard_->own_failure_text = "OSError(5): Access is denied.";
  EXPECT_EQ(call("write_clipboard_text", {{"text", "a"}}).value, "OSError(5): Access is denied.");
  // Without a desktop there is no clipboard to open.
  app_->services().clipboard = nullptr;
  EXPECT_EQ(call("write_clipboard_text", {{"text", "a"}}).value, "无法打开剪贴板");
  EXPECT_EQ(call("copy_file_to_clipboard", {{"path", "/a.md"}}).value, "无法打开剪贴板");
  EXPECT_EQ(call("read_clipboard_text").value, "");
}

// The read stays unanswered until the text is handed over; the unread "ignored" argument changes
// nothing.
TEST_F(ClipboardCommandsTest, ReadingAnswersOnceTheClipboardsOwnerHandsTheTextOver) {
  PendingCall read = start("read_clipboard_text", {{"ignored", 1}});
  EXPECT_FALSE(read.answered());
  clipboard_->hand_over("a\nb 中文");
  ASSERT_TRUE(read.answered());
  EXPECT_TRUE(read.answer().ok);
  EXPECT_EQ(read.answer().value, "a\nb 中文");
  // The text travels beside the answer's JSON, which is the text itself.
  ASSERT_EQ(read.answer().long_texts.size(), 1u);
  EXPECT_EQ(read.answer().long_texts[0].places, std::vector<std::string>{""});
}

TEST_F(ClipboardCommandsTest, ReadingNeverRejects) {
  struct Case {
    std::optional<std::string> held;
    std::string answered;
  };
  const std::vector<Case> cases = {
      {std::nullopt, ""},                       // no text: an image, a file list, nothing
      {std::string("ab\0cd", 5), "ab"},         // only what comes before a NUL
      {std::string("a\xff" "b"), "a\uFFFD" "b"},  // broken UTF-8 from another program
  };
  for (const Case& c : cases) {
    PendingCall read = start("read_clipboard_text");
    clipboard_->hand_over(c.held);
    ASSERT_TRUE(read.answered());
    EXPECT_TRUE(read.answer().ok);
    EXPECT_EQ(read.answer().value, c.answered);
  }
}

}  // namespace
}  // namespace norvane::testing

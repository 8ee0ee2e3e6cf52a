// open_file_dialog and save_file: what each dialog shows, the direct write, the
// dismissed answer, and one dialog at a time for the whole program.
#include "command_test_support.hpp"

namespace norvane::testing {
namespace {

using FileDialogsTest = CommandTest;

// The answer every dialog command gives when the fake dialog is answered with no path; it is
// compared whole, so any extra key in the real answer fails the test.
const Json kDismissed = {{"ok", false}, {"canceled", true}};

// Builds the success record save_file is expected to answer: name is everything after the last
// '/', so ".../doc.md" gives "doc.md", text is always empty and eol is whatever was sent; for a
// path with no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
Json saved(const std::string& path, const std::string& eol) {
  return {{"ok", true}, {"path", path}, {"name", path.substr(path.rfind('/') + 1)}, {"text", ""}, {"eol", eol}};
}

// With the defaults, a direct write stores "a\r\nb" on disk, because the content is sent with "\n"
// and the CRLF ending is applied on write.
Json save_args(const Json& current_path, bool save_as, const std::string& content = "a\nb",
               const std::string& eol = "\r\n") {
  Json args = {{"content", content}, {"saveAs", save_as}, {"eol", eol}};
  // A discarded current_path leaves the currentPath key out entirely, which differs from nullptr,
  // which sends an explicit null.
  if (!current_path.is_discarded()) args["currentPath"] = current_path;
  return args;
}

// A discarded Json marks "no currentPath key", because null is itself a value the command must
// accept.
const Json kAbsent = Json(Json::value_t::discarded);

TEST_F(FileDialogsTest, TheOpenDialogOffersMarkdownFirstAndReadsThePickedFile) {
  write_bytes(dir_ / "pick.md", "x\r\ny");
  // start returns while the dialog is still up; the call stays unanswered until dialogs_->answer
  // supplies the user's choice.
  PendingCall call = start("open_file_dialog");
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  const FakeDialogService::Shown& shown = dialogs_->shown[0];
  EXPECT_EQ(shown.kind, DialogKind::OpenFile);
  EXPECT_EQ(shown.dialog.title, "打开 Markdown 文件");
  ASSERT_EQ(shown.dialog.filters.size(), 2u);
  EXPECT_EQ(shown.dialog.filters[0].name, "Markdown");
  EXPECT_EQ(shown.dialog.filters[0].extensions,
            (std::vector<std::string>{"md", "markdown", "mdown", "mkd", "mdwn", "txt"}));
  EXPECT_EQ(shown.dialog.filters[1].name, "所有文件");
  EXPECT_EQ(shown.dialog.filters[1].extensions, std::vector<std::string>{"*"});
  EXPECT_FALSE(shown.dialog.file_name);

  EXPECT_FALSE(call.answered());
  // Answering makes the command read the picked file: stored "x\r\ny" comes back as text "x\ny"
  // with eol "\r\n", so the endings are normalised and the original one is reported.
  dialogs_->answer(dir_ / "pick.md");
  ASSERT_TRUE(call.answered());
  EXPECT_EQ(call.answer().value, Json({{"ok", true}, {"path", dir_ / "pick.md"}, {"name", "pick.md"},
                                       {"text", "x\ny"}, {"eol", "\r\n"}}));
}

// A file that is not valid UTF-8 still opens: each of its two bytes becomes a replacement
// character, eol is "\n" because the file has no line break, and the extra key lossy is set.
TEST_F(FileDialogsTest, TheOpenDialogSaysWhenTheFileWasNotUtf8) {
  write_bytes(dir_ / "gbk.txt", "\xD6\xD0");  // "中" in GBK
  PendingCall call = start("open_file_dialog");
  dialogs_->answer(dir_ / "gbk.txt");
  EXPECT_EQ(call.answer().value, Json({{"ok", true}, {"path", dir_ / "gbk.txt"}, {"name", "gbk.txt"},
                                       {"text", "\xEF\xBF\xBD\xEF\xBF\xBD"}, {"eol", "\n"}, {"lossy", true}}));
}

TEST_F(FileDialogsTest, TheOpenDialogAnswersDismissedOrTheReadFailure) {
  PendingCall dismissed = start("open_file_dialog");
  // Answering with nullopt stands for the user dismissing the dialog.
  dialogs_->answer(std::nullopt);
  EXPECT_EQ(dismissed.answer().value, kDismissed);

  PendingCall vanished = start("open_file_dialog");
  // A path that does not exist reaches the read, and its OS error text is answered with ok false.
  dialogs_->answer(dir_ / "vanished.md");
  EXPECT_EQ(vanished.answer().value, Json({{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
}

// An existing currentPath with saveAs false writes at once with no dialog, and the whole file is
// replaced, so the longer old content leaves no tail.
TEST_F(FileDialogsTest, SavingAnExistingFileWritesStraightToItWithoutADialog) {
  write_bytes(dir_ / "doc.md", "old and longer");
  EXPECT_EQ(record("save_file", save_args(dir_ / "doc.md", false)), saved(dir_ / "doc.md", "\r\n"));
  EXPECT_EQ(read_bytes(dir_ / "doc.md"), "a\r\nb");
  // The ending is echoed as sent, whatever it is.
  EXPECT_EQ(record("save_file", save_args(dir_ / "doc.md", false, "a\nb", "odd")), saved(dir_ / "doc.md", "odd"));
  EXPECT_EQ(read_bytes(dir_ / "doc.md"), "a\nb");
  EXPECT_TRUE(dialogs_->shown.empty());
}

// A folder counts as existing, so the direct write is tried and its OS failure is answered instead
// of falling back to a dialog.
TEST_F(FileDialogsTest, ACurrentPathNamingAFolderFailsWithoutOfferingTheDialog) {
  EXPECT_EQ(record("save_file", save_args(dir_.path(), false)),
            Json({{"ok", false}, {"error", "Is a directory (os error 21)"}}));
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(FileDialogsTest, TheSaveDialogsTitleAndSuggestedPath) {
  struct Case {
    Json current_path;
    bool save_as;
    std::string title, suggested;
  };
  write_bytes(dir_ / "there.md", "");
  // The title depends only on saveAs. With currentPath absent or null, the suggestion is a fixed
  // name in the fake's Documents folder; otherwise it is currentPath itself, whether or not that
  // file exists, and an empty currentPath is suggested as the empty string.
  const std::vector<Case> cases = {
      {kAbsent, false, "保存", "/home/tester/Documents/未命名.md"},
      {nullptr, false, "保存", "/home/tester/Documents/未命名.md"},
      {nullptr, true, "另存为", "/home/tester/Documents/未命名.md"},
      {dir_ / "deleted.md", false, "保存", dir_ / "deleted.md"},
      {dir_ / "there.md", true, "另存为", dir_ / "there.md"},
      {"", false, "保存", ""},
  };
  for (const Case& c : cases) {
    // shown keeps growing across iterations, so it is cleared to check that each case shows
    // exactly one dialog.
    dialogs_->shown.clear();
    PendingCall call = start("save_file", save_args(c.current_path, c.save_as));
    // Printing the current path names the failing case.
    ASSERT_EQ(dialogs_->shown.size(), 1u) << c.current_path.dump();
    const FileDialog& d = dialogs_->shown[0].dialog;
    EXPECT_EQ(dialogs_->shown[0].kind, DialogKind::SavePath);
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.file_name, c.suggested);
    ASSERT_EQ(d.filters.size(), 3u);
    EXPECT_EQ(d.filters[0].name, "Markdown");
    EXPECT_EQ(d.filters[0].extensions, std::vector<std::string>{"md"});
    EXPECT_EQ(d.filters[1].name, "纯文本");
    EXPECT_EQ(d.filters[1].extensions, std::vector<std::string>{"txt"});
    EXPECT_EQ(d.filters[2].name, "所有文件");
    EXPECT_EQ(d.filters[2].extensions, std::vector<std::string>{"*"});
    dialogs_->answer(std::nullopt);
    EXPECT_EQ(call.answer().value, kDismissed);
  }
  // deleted.md was offered as the suggestion in one case, and dismissing that dialog must not have
  // created it.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "deleted.md")) << "a dismissed dialog wrote something";
}

TEST_F(FileDialogsTest, WithoutADocumentsFolderTheSuggestionIsRelative) {
  dialogs_->documents = std::nullopt;
  PendingCall call = start("save_file", save_args(nullptr, false));
  // With no Documents folder, the default name is joined to "." instead.
  EXPECT_EQ(dialogs_->shown.at(0).dialog.file_name, "./未命名.md");
  dialogs_->answer(std::nullopt);
}

TEST_F(FileDialogsTest, TheSaveDialogWritesToTheChosenPath) {
  PendingCall call = start("save_file", save_args(nullptr, false, "x\n", "\n"));
  dialogs_->answer(dir_ / "chosen.md");
  EXPECT_EQ(call.answer().value, saved(dir_ / "chosen.md", "\n"));
  EXPECT_EQ(read_bytes(dir_ / "chosen.md"), "x\n");

  PendingCall failed = start("save_file", save_args(nullptr, false));
  // A failed write into a missing folder is answered with the error rather than reopening the
  // dialog; the two shown entries are one dialog from each call.
  dialogs_->answer(dir_ / "missing/chosen.md");
  EXPECT_EQ(failed.answer().value, Json({{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
  EXPECT_EQ(dialogs_->shown.size(), 2u) << "the dialog was offered again after a failed write";
}

TEST_F(FileDialogsTest, ACurrentPathWithANulIsRefusedBeforeAnyDialog) {
  // std::string("/a\0b", 4) keeps the embedded NUL that a C string would cut off; the refusal
  // comes before any dialog even with saveAs true.
  EXPECT_EQ(record("save_file", save_args(dir_.path() + std::string("/a\0b", 4), true)),
            Json({{"ok", false}, {"error", "路径中含有 NUL 字符，无法使用"}}));
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(FileDialogsTest, WithoutADialogServiceTheCommandsAnswerAFailure) {
  // With the dialog service removed, all three dialog commands, including save_file without a
  // current path, answer at once with the same failure instead of waiting.
  app_->services().dialogs.reset();
  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"open_file_dialog", Json::object()}, {"open_dir_dialog", Json::object()},
           {"save_file", save_args(nullptr, false)}}) {
    const Json answer = record(command, args);
    EXPECT_EQ(answer["ok"], false) << command;
    EXPECT_EQ(answer["error"], "无法显示对话框：没有可用的对话框服务") << command;
  }
}

// --- one dialog at a time ----------------------------------------------------------

TEST_F(FileDialogsTest, ALaterRequestWaitsForTheOpenDialogAndTheyAnswerInOrder) {
  // Registering win-1 in the fake platform log lets calls be started from that window.
  log_->windows.push_back("win-1");
  write_bytes(dir_ / "one.md", "1");
  write_bytes(dir_ / "two.md", "2");
  PendingCall first = start("open_file_dialog", Json::object(), "main");
  PendingCall second = start("open_file_dialog", Json::object(), "win-1");
  PendingCall third = start("open_dir_dialog", Json::object(), "main");
  // Only the first request shows a dialog; the other two wait in turn, whichever window or command
  // asked.
  EXPECT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->waiting(), 2u);

  // Answering the first dialog shows win-1's queued dialog before that second call is answered.
  dialogs_->answer(dir_ / "one.md");
  EXPECT_EQ(first.answer().value["text"], "1");
  EXPECT_FALSE(second.answered());
  ASSERT_EQ(dialogs_->shown.size(), 2u);
  EXPECT_EQ(dialogs_->shown[1].kind, DialogKind::OpenFile);

  dialogs_->answer(dir_ / "two.md");
  EXPECT_EQ(second.answer().value["text"], "2");
  ASSERT_EQ(dialogs_->shown.size(), 3u);
  EXPECT_EQ(dialogs_->shown[2].kind, DialogKind::ChooseFolder);
  dialogs_->answer(std::nullopt);
  EXPECT_EQ(third.answer().value, kDismissed);
  // After the last answer no dialog remains open.
  EXPECT_FALSE(dialogs_->open());
}

TEST_F(FileDialogsTest, ARequestOfAWindowClosedBeforeItsTurnShowsNothing) {
  log_->windows.push_back("win-1");
  PendingCall first = start("open_file_dialog", Json::object(), "main");
  PendingCall closed = start("save_file", save_args(nullptr, false), "win-1");
  // win-1 closes while its save request is still queued behind main's dialog.
  destroy_window(*app_, WindowRef{"win-1"});
  // Dismissing main's dialog brings win-1's turn, which is answered dismissed without showing
  // anything.
  dialogs_->answer(std::nullopt);
  EXPECT_EQ(dialogs_->shown.size(), 1u) << "a dialog opened for a closed window";
  ASSERT_TRUE(closed.answered());
  EXPECT_EQ(closed.answer().value, kDismissed);
  EXPECT_FALSE(dialogs_->showing());
}

TEST_F(FileDialogsTest, AChoiceMadeAfterTheWindowClosedIsStillSaved) {
  log_->windows.push_back("win-1");
  PendingCall call = start("save_file", save_args(nullptr, false, "kept", "\n"), "win-1");
  // Here the window closes while its own dialog is showing, and the chosen path is still written.
  destroy_window(*app_, WindowRef{"win-1"});
  dialogs_->answer(dir_ / "late.md");
  EXPECT_EQ(read_bytes(dir_ / "late.md"), "kept");
  EXPECT_TRUE(call.answered());  // the platform drops an answer for a view that is gone
}

}  // namespace
}  // namespace norvane::testing

// The shell and window commands against a recording shell and dialog service: what
// is shown or opened, what is refused without starting anything, and the windows.
#include "command_test_support.hpp"
#include "framework/shell.hpp"

#include <unistd.h>

namespace norvane::testing {
namespace {

// Records each request; the desktop reports back when the test says so.
class FakeShell : public ShellService {
 public:
  // One Request is recorded per call to the shell interface, in call order.
  struct Request {
    std::string kind;  // "item", "folder" or "web"
    std::string target;
  };
  std::vector<Request> requests;
  // Done callbacks not yet resolved, oldest first; report resolves the front one.
  std::vector<Done> waiting;

  void show_item(const std::string& absolute_path, Done done) override { add("item", absolute_path, std::move(done)); }
  void show_folder(const std::string& absolute_path, Done done) override {
    add("folder", absolute_path, std::move(done));
  }
  void open_web_address(const std::string& url, Done done) override { add("web", url, std::move(done)); }

  // Fails the test if no request is waiting.
  void report(Result<Unit> result) {
    ASSERT_FALSE(waiting.empty()) << "no request waits";
    Done done = std::move(waiting.front());
    // The callback is taken off the queue before it runs, so a callback that starts another
    // request leaves the queue consistent.
    waiting.erase(waiting.begin());
    done(std::move(result));
  }

 private:
  // requests and waiting grow together, one entry each per call.
  void add(std::string kind, const std::string& target, Done done) {
    requests.push_back({std::move(kind), target});
    waiting.push_back(std::move(done));
  }
};

// Keeps what each message box shows, which the shared fake does not.
class BoxRecordingDialogs : public FakeDialogService {
 public:
  // Every box spec passed in, in order, including those the base class then shows.
  std::vector<MessageBoxSpec> boxes;

 protected:
  // The spec is kept before forwarding, because the base decides when finished runs.
  void show_message_box(const MessageBoxSpec& box, std::function<void()> finished) override {
    boxes.push_back(box);
    FakeDialogService::show_message_box(box, std::move(finished));
  }
};

class ShellCommandsTest : public CommandTest {
 protected:
  // Shell and dialogs are replaced before any test body runs, so every command the tests start
  // reaches these fakes.
  ShellCommandsTest() : shell_(std::make_shared<FakeShell>()), boxes_(std::make_shared<BoxRecordingDialogs>()) {
    app_->services().shell = shell_;
    app_->services().dialogs = boxes_;
  }

  // Calls a command whose desktop request succeeds.
  Answer call_and_report(const std::string& command, const Json& args) {
    // A shell command must stay unanswered until the desktop reports; report then resolves it.
    PendingCall pending = start(command, args);
    EXPECT_FALSE(pending.answered()) << command << " answered before the desktop took the request";
    shell_->report(Unit{});
    // A missing answer becomes a rejection, so the caller's expectations fail instead of reading
    // an unanswered call.
    return pending.answered() ? pending.answer() : Answer::rejection("no answer");
  }

  std::shared_ptr<FakeShell> shell_;
  std::shared_ptr<BoxRecordingDialogs> boxes_;
};

// A name with a space and one starting with a dash are passed through unchanged as targets; a file
// gives an "item" request and a folder a "folder" request.
TEST_F(ShellCommandsTest, RevealShowsAFileSelectedAndAFolderItself) {
  write_bytes(dir_ / "a b.md", "x");
  write_bytes(dir_ / "--version", "x");
  ::mkdir((dir_ / "sub").c_str(), 0700);
  const std::vector<FakeShell::Request> expected = {
      {"item", dir_ / "a b.md"}, {"item", dir_ / "--version"}, {"folder", dir_ / "sub"}};
  for (const FakeShell::Request& r : expected) {
    const Answer a = call_and_report("reveal_in_explorer", {{"path", r.target}});
    EXPECT_TRUE(a.ok);
    // Success answers with a null value.
    EXPECT_EQ(a.value, nullptr);
  }
  ASSERT_EQ(shell_->requests.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shell_->requests[i].kind, expected[i].kind);
    EXPECT_EQ(shell_->requests[i].target, expected[i].target);
  }
}

// The request is recorded during start, so the working directory is restored before any assertion
// can end the test and leave the process inside the scratch folder.
TEST_F(ShellCommandsTest, RevealMakesARelativePathAbsoluteFirst) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::string saved = cwd;
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  write_bytes(dir_ / "-n.md", "x");
  PendingCall pending = start("reveal_in_explorer", {{"path", "-n.md"}});
  ASSERT_EQ(::chdir(saved.c_str()), 0);
  ASSERT_EQ(shell_->requests.size(), 1u);
  EXPECT_EQ(shell_->requests[0].target, dir_ / "-n.md");
  shell_->report(Unit{});
  EXPECT_TRUE(pending.answered());
}

// A missing file, an empty path, a path with an embedded NUL byte and a path climbing out through
// ".." each answer ok with null and make no shell request.
TEST_F(ShellCommandsTest, RevealOfNothingThatExistsAnswersNullWithoutStartingAnything) {
  for (const std::string& path : std::vector<std::string>{
           dir_ / "missing.md", "", std::string((dir_ / "a").c_str()) + std::string("\0b", 2), dir_ / "a/../../x/y"}) {
    const Answer a = call("reveal_in_explorer", {{"path", path}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.value, nullptr);
  }
  EXPECT_TRUE(shell_->requests.empty());
}

TEST_F(ShellCommandsTest, ADesktopThatCannotShowOrOpenRejectsWithItsText) {
  write_bytes(dir_ / "a.md", "x");
  for (const auto& [command, args] : {std::pair{"reveal_in_explorer", Json{{"path", dir_ / "a.md"}}},
                                      std::pair{"open_external", Json{{"url", "https://example.org"}}}}) {
    PendingCall pending = start(command, args);
    // The desktop's failure text becomes the rejection value unchanged.
    shell_->report(Failure{"No application is registered as handling this file"});
    ASSERT_TRUE(pending.answered()) << command;
    EXPECT_FALSE(pending.answer().ok);
    EXPECT_EQ(pending.answer().value, "No application is registered as handling this file");
  }
  // With no shell service at all, open_external rejects with its own fixed text.
  app_->services().shell = nullptr;
  EXPECT_EQ(call("open_external", {{"url", "https://example.org"}}).value, "无法启动：没有可用的桌面服务");
}

TEST_F(ShellCommandsTest, OpensOnlyLowerCaseHttpAndHttpsLinksAndPassesThemUnchanged) {
  const std::vector<std::string> accepted = {"http://", "https://", "https://example.org/a b?q=$(x)&y=`z`#h",
                                             "http://例子.测试/路径"};
  for (const std::string& url : accepted) {
    EXPECT_EQ(call_and_report("open_external", {{"url", url}}).value, nullptr) << url;
    ASSERT_FALSE(shell_->requests.empty());
    EXPECT_EQ(shell_->requests.back().kind, "web");
    EXPECT_EQ(shell_->requests.back().target, url);
  }
  // Wrong case, missing slashes, other schemes, a leading space, the empty string and a valid link
  // followed by a NUL all get the same refusal.
  const std::vector<std::string> refused = {
      "http:/example.org", "https:example.org", "HTTP://example.org", "Https://example.org", "ftp://example.org",
      "mailto:a@example.org", "#heading", "file:///etc/passwd", " https://example.org", "--help", "http:/",
      "", std::string("https://example.org\0 --x", 24)};
  // Taken before the refused links, so the final check shows that none of them made a request.
  const std::size_t before = shell_->requests.size();
  for (const std::string& url : refused) {
    const Answer a = call("open_external", {{"url", url}});
    EXPECT_FALSE(a.ok) << url;
    EXPECT_EQ(a.value, "仅允许打开 http/https 链接") << url;
  }
  EXPECT_EQ(shell_->requests.size(), before);
}

TEST_F(ShellCommandsTest, TheMessageBoxShowsItsTextAsWrittenAndAnswersZeroOnceClosed) {
  struct Case {
    // A discarded value marks a case in which the detail key is left out of the arguments.
    Json detail;  // discarded: the key is left out
    std::string text;
  };
  // A missing, null or empty detail leaves the text as the message. A non-empty detail is appended
  // after a newline. Format sequences and markup stay literal.
  const std::vector<Case> cases = {
      {Json(Json::value_t::discarded), "正文 %s %n {}"},
      {nullptr, "正文 %s %n {}"},
      {"", "正文 %s %n {}"},
      {"细节\n第二行 <b>x</b>", "正文 %s %n {}\n细节\n第二行 <b>x</b>"},
  };
  for (const Case& c : cases) {
    Json args = {{"title", "标题 %d"}, {"message", "正文 %s %n {}"}};
    if (!c.detail.is_discarded()) args["detail"] = c.detail;
    PendingCall box = start("message_box", args);
    EXPECT_FALSE(box.answered()) << "answered before the box was closed";
    ASSERT_FALSE(boxes_->boxes.empty());
    EXPECT_EQ(boxes_->boxes.back().title, "标题 %d");
    EXPECT_EQ(boxes_->boxes.back().text, c.text);
    // Closing the box with nothing chosen is what lets the call answer, with 0.
    boxes_->answer(std::nullopt);
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(box.answer().value, 0);
  }
}

// Boxes are shown one at a time, so the box for win-1 is still queued when that window is
// force-closed. When the first box closes, the queued one is answered 0 without being shown, and
// no box stays open.
TEST_F(ShellCommandsTest, AMessageBoxForAWindowThatClosedMeanwhileIsSkippedAndStillAnswersZero) {
  log_->windows = {"main", "win-1"};
  PendingCall shown = start("message_box", {{"title", "a"}, {"message", "shown"}});
  PendingCall skipped = start("message_box", {{"title", "b"}, {"message", "skipped"}}, "win-1");
  // force_close answers at once, while the first box is still open.
  EXPECT_TRUE(start("force_close", Json::object(), "win-1").answered());
  boxes_->answer(std::nullopt);
  EXPECT_EQ(shown.answer().value, 0);
  ASSERT_TRUE(skipped.answered());
  EXPECT_EQ(skipped.answer().value, 0);
  EXPECT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_FALSE(boxes_->open());
}

// Arguments are ignored. Closing a window that is not the last removes only that window, sends no
// event and does not quit.
TEST_F(ShellCommandsTest, ForceCloseRemovesOnlyTheCallingWindowAndTheLastOneEndsTheProgram) {
  log_->windows = {"main", "win-1"};
  PendingCall closed = start("force_close", {{"ignored", true}}, "win-1");
  ASSERT_TRUE(closed.answered());
  EXPECT_EQ(closed.answer().value, nullptr);
  EXPECT_EQ(log_->windows, std::vector<std::string>{"main"});
  auto& platform = static_cast<FakePlatform&>(app_->platform());
  EXPECT_FALSE(platform.quit_);
  EXPECT_TRUE(log_->events.empty()) << "a close-confirm went out";

  // Closing the remaining window empties the list and sets quit_.
  EXPECT_EQ(call("force_close").value, nullptr);
  EXPECT_TRUE(log_->windows.empty());
  EXPECT_TRUE(platform.quit_);
  // A window that is gone already is still answered.
  PendingCall again = start("force_close", Json::object(), "main");
  ASSERT_TRUE(again.answered());
  EXPECT_EQ(again.answer().value, nullptr);
}

TEST_F(ShellCommandsTest, CountsTheOpenWindows) {
  // The fixture starts with one window; extra arguments are ignored.
  EXPECT_EQ(call("get_window_count").value, 1);
  log_->windows = {"main", "win-1", "win-2"};
  EXPECT_EQ(call("get_window_count", {{"x", 1}}).value, 3);
}

}  // namespace
}  // namespace norvane::testing

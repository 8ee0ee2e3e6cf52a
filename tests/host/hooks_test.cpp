/*
 * Tests the hooks that turn launch arguments into an "open-external" announcement for the "main"
 * window's page, and that hold close requests and send them out as "close-confirm". The fixture
 * builds an App with the close hooks over a FakePlatform whose shared Log records the windows, the
 * focus calls and each emitted event. SetUp makes a temporary folder of files and has both pages
 * listen for both events, so each emit is logged once for every listening page. Tests drive
 * open_launch_file, the launch_file_* queries and on_second_instance, then read the log back
 * through announced().
 */
#include "app/context/app_context.hpp"
#include "app/hooks/close_request.hpp"
#include "app/hooks/launch_file.hpp"
#include "fake_platform.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace norvane {
namespace {

namespace fs = std::filesystem;

struct HooksTest : ::testing::Test {
  std::shared_ptr<testing::FakePlatform::Log> log = std::make_shared<testing::FakePlatform::Log>();
  // Built in a lambda so the member can be initialised in place: close_requested_hook runs on
  // window events and close_listener_hook on listen calls, and the context carries the resolved
  // grants that let the pages' listen commands through.
  std::unique_ptr<App> app = [this] {
    AppBuilder builder;
    builder.on_window_event(close_requested_hook).on_listen(close_listener_hook);
    AppContext context;
    context.permissions = resolved_grants();
    return builder.build(std::move(context), std::make_unique<testing::FakePlatform>(log));
  }();
  // The process id in the name keeps test processes that run at the same time from sharing or
  // deleting each other's folder.
  fs::path dir = fs::temp_directory_path() / ("norvane-hooks-" + std::to_string(::getpid()));

  void SetUp() override {
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "a.md") << "a";
    // A file name that starts with a dash checks that such an argument is still taken as a path,
    // not skipped as an option.
    std::ofstream(dir / "-dash.md") << "d";
    // The windows the fake platform reports. Tests that need a missing "main" or an extra window
    // change this list.
    log->windows = {"main", "win-1"};
    // Every page listens for the host's events.
    for (const char* w : {"main", "win-1"}) {
      for (const char* e : {"open-external", "close-confirm"}) {
        testing::call_command(*app, w, "plugin:event|listen", {{"event", e}, {"handler", 1}});
      }
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  // Keeps only the copies sent to "main" and decodes each JSON string payload, so one announcement
  // counts once even though every listening page gets a copy.
  std::vector<std::string> announced() const {
    std::vector<std::string> out;
    for (const auto& e : log->events) {
      if (e.name == "open-external" && e.label == "main") out.push_back(Json::parse(e.payload_json).get<std::string>());
    }
    return out;
  }
  std::string p(const char* name) const { return (dir / name).string(); }
};

// Arguments after the program name are tried in order, and the first one that names an existing
// file wins. A missing path is passed over, so "-dash.md" is taken in the second case. A folder,
// or no argument at all, announces nothing.
TEST_F(HooksTest, StartUpAnnouncesTheFirstArgumentThatIsAFile) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> expected;
  } cases[] = {
      {{"prog", p("a.md"), p("-dash.md")}, {p("a.md")}},
      {{"prog", p("missing.md"), p("-dash.md")}, {p("-dash.md")}},
      {{"prog", p("folder")}, {}},
      {{"prog"}, {}},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so announced() shows only what this one call sent.
    log->events.clear();
    open_launch_file(*app, c.args);
    EXPECT_EQ(announced(), c.expected);
  }
}

// launch_file_coming is true only for "main" and only when an argument names a file.
// launch_file_facts_for adds the path and, for a small file, the record of reading it.
TEST_F(HooksTest, OnlyMainIsToldOfAStartUpFileAndOnlyUntilItWasAnnounced) {
  const std::vector<std::string> with_file = {"prog", p("missing.md"), p("a.md")};
  EXPECT_TRUE(launch_file_coming(WindowRef{"main"}, with_file));
  EXPECT_FALSE(launch_file_coming(WindowRef{"win-1"}, with_file));
  EXPECT_FALSE(launch_file_coming(WindowRef{"main"}, {"prog", p("folder")}));
  EXPECT_FALSE(launch_file_coming(WindowRef{"main"}, {"prog"}));
  // The page of "main" is told the path the announcement will carry and, for a small file, the
  // record of reading it; a file over the size travels as its path only, to be read on request.
  const Json record = {{"ok", true}, {"path", p("a.md")}, {"name", "a.md"}, {"text", "a"}, {"eol", "\n"}};
  EXPECT_EQ(launch_file_facts_for(WindowRef{"main"}, with_file),
            (Json{{"launchFile", true}, {"launchPath", p("a.md")}, {"launchRecord", record}}));
  EXPECT_EQ(launch_file_facts_for(WindowRef{"win-1"}, with_file), (Json{{"launchFile", false}}));
  // 1 << 20 is 1048576 bytes. A file of exactly that size still carries its record, and one byte
  // more carries only its path.
  for (const auto& [size, carried] : {std::pair{std::size_t{1} << 20, true}, std::pair{(std::size_t{1} << 20) + 1, false}}) {
    std::ofstream(dir / "big.md") << std::string(size, 'x');
    EXPECT_EQ(launch_file_facts_for(WindowRef{"main"}, {"prog", p("big.md")}).contains("launchRecord"), carried) << size;
  }
  // Neither another window's listener, another event nor a load that only started announces it.
  launch_file_listen_hook(*app, WindowRef{"win-1"}, "open-external");
  launch_file_listen_hook(*app, WindowRef{"main"}, "close-confirm");
  page_load_hook(*app, WindowRef{"main"}, PageLoadStage::Started);
  EXPECT_TRUE(launch_file_coming(WindowRef{"main"}, with_file));
  // Once "main" listens for the announcement it is made (the first finished load would make it
  // otherwise): a reload of "main" waits for nothing.
  launch_file_listen_hook(*app, WindowRef{"main"}, "open-external");
  EXPECT_FALSE(launch_file_coming(WindowRef{"main"}, with_file));
  EXPECT_EQ(launch_file_facts_for(WindowRef{"main"}, with_file), (Json{{"launchFile", false}}));
}

// Main is focused on every second launch, even one that has no file. Only the argument after the
// program name is looked at, so "a.md" behind a missing path is ignored. That gives three focus
// calls and one announcement, logged once for each of the two pages.
TEST_F(HooksTest, SecondLaunchFocusesMainAndLooksOnlyAtItsFirstArgument) {
  on_second_instance(*app, {"prog"}, "/");
  on_second_instance(*app, {"prog", p("missing.md"), p("a.md")}, "/");
  EXPECT_TRUE(announced().empty());
  on_second_instance(*app, {"prog", p("a.md")}, "/elsewhere");
  EXPECT_EQ(announced(), std::vector<std::string>{p("a.md")});
  EXPECT_EQ(log->focused, (std::vector<std::string>{"main", "main", "main"}));
  // The file reaches every window's page.
  EXPECT_EQ(log->events.size(), 2u);
}

// A relative path is joined to the second launch's own directory, and "../" is kept as given
// rather than folded. "folder" holds no a.md, so that call announces nothing. With an empty
// directory the path is tried as given against this process's directory, which does hold an a.md,
// and it is announced as plain "a.md".
TEST_F(HooksTest, SecondLaunchResolvesARelativePathAgainstItsOwnWorkingDirectory) {
  fs::create_directories(dir / "other");
  std::ofstream(dir / "other" / "a.md") << "other";
  const std::string here = fs::current_path().string();
  fs::current_path(dir);  // this instance's folder holds an a.md too
  on_second_instance(*app, {"prog", "a.md"}, (dir / "other").string());
  on_second_instance(*app, {"prog", "../a.md"}, (dir / "other").string());
  on_second_instance(*app, {"prog", "a.md"}, (dir / "folder").string());
  on_second_instance(*app, {"prog", "a.md"}, "");
  // The working directory is restored before the checks, so a failing expectation cannot leave
  // later tests running in the temporary folder.
  fs::current_path(here);
  EXPECT_EQ(announced(), (std::vector<std::string>{p("other/a.md"), p("other/../a.md"), "a.md"}));
}

// Without a "main" window there is nothing to focus or announce, and neither the focus log nor the
// event log is touched.
TEST_F(HooksTest, SecondLaunchWithoutMainChangesNothing) {
  log->windows = {"win-1"};
  on_second_instance(*app, {"prog", p("a.md")}, "/");
  EXPECT_TRUE(log->focused.empty());
  EXPECT_TRUE(log->events.empty());
}

TEST_F(HooksTest, EveryCloseRequestIsHeldAndAnnouncedWithTheLabel) {
  // false means the close is held. Each request is sent to both listening pages with the window's
  // label as a JSON string, 2 × 2 = 4 events.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(app->close_requested(WindowRef{"win-1"}));
  ASSERT_EQ(log->events.size(), 4u);  // two requests, each to both pages
  for (const auto& e : log->events) {
    EXPECT_EQ(e.name, "close-confirm");
    EXPECT_EQ(e.payload_json, "\"win-1\"");
  }
}

// The request is stored until the page listens. A listen for another event does not deliver it,
// the first "close-confirm" listen delivers it once to that page only, and the second listen finds
// nothing left.
TEST_F(HooksTest, ACloseRequestBeforeThePageListensReachesItOnceItListens) {
  log->windows.push_back("win-2");  // its page is still loading
  EXPECT_FALSE(app->close_requested(WindowRef{"win-2"}));
  EXPECT_TRUE(log->events.empty());
  testing::call_command(*app, "win-2", "plugin:event|listen", {{"event", "open-external"}, {"handler", 1}});
  EXPECT_TRUE(log->events.empty());
  for (int i = 0; i < 2; ++i) {
    testing::call_command(*app, "win-2", "plugin:event|listen", {{"event", "close-confirm"}, {"handler", 2 + i}});
  }
  ASSERT_EQ(log->events.size(), 1u);  // to that page only, and once
  EXPECT_EQ(log->events[0].label, "win-2");
  EXPECT_EQ(log->events[0].name, "close-confirm");
  EXPECT_EQ(log->events[0].payload_json, "\"win-2\"");
}

TEST_F(HooksTest, AWindowDestroyedBeforeItsPageListensLeavesNoRequestBehind) {
  log->windows.push_back("win-3");
  EXPECT_FALSE(app->close_requested(WindowRef{"win-3"}));
  // Destroying the window drops its stored request, so a later listen under the same label
  // receives nothing.
  app->window_destroyed(WindowRef{"win-3"});
  testing::call_command(*app, "win-3", "plugin:event|listen", {{"event", "close-confirm"}, {"handler", 1}});
  EXPECT_TRUE(log->events.empty());
}

}  // namespace
}  // namespace norvane

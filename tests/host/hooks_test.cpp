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
  std::unique_ptr<App> app = [this] {
    AppBuilder builder;
    builder.on_window_event(close_requested_hook);
    AppContext context;
    context.permissions = resolved_grants();
    return builder.build(std::move(context), std::make_unique<testing::FakePlatform>(log));
  }();
  fs::path dir = fs::temp_directory_path() / ("norvane-hooks-" + std::to_string(::getpid()));

  void SetUp() override {
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "a.md") << "a";
    std::ofstream(dir / "-dash.md") << "d";
    log->windows = {"main", "win-1"};
    // Every page listens for the host's events.
    for (const char* w : {"main", "win-1"}) {
      for (const char* e : {"open-external", "close-confirm"}) {
        testing::call_command(*app, w, "plugin:event|listen", {{"event", e}, {"handler", 1}});
      }
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> announced() const {
    std::vector<std::string> out;
    for (const auto& e : log->events) {
      if (e.name == "open-external" && e.label == "main") out.push_back(Json::parse(e.payload_json).get<std::string>());
    }
    return out;
  }
  std::string p(const char* name) const { return (dir / name).string(); }
};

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
    log->events.clear();
    open_launch_file(*app, c.args);
    EXPECT_EQ(announced(), c.expected);
  }
}

TEST_F(HooksTest, OnlyMainIsToldOfAStartUpFileAndOnlyUntilItWasAnnounced) {
  const std::vector<std::string> with_file = {"prog", p("missing.md"), p("a.md")};
  EXPECT_TRUE(launch_file_coming(WindowRef{"main"}, with_file));
  EXPECT_FALSE(launch_file_coming(WindowRef{"win-1"}, with_file));
  EXPECT_FALSE(launch_file_coming(WindowRef{"main"}, {"prog", p("folder")}));
  EXPECT_FALSE(launch_file_coming(WindowRef{"main"}, {"prog"}));
  // After the first finished load a reload of "main" waits for nothing.
  page_load_hook(*app, WindowRef{"main"}, PageLoadStage::Finished);
  EXPECT_FALSE(launch_file_coming(WindowRef{"main"}, with_file));
}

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

TEST_F(HooksTest, SecondLaunchWithoutMainChangesNothing) {
  log->windows = {"win-1"};
  on_second_instance(*app, {"prog", p("a.md")}, "/");
  EXPECT_TRUE(log->focused.empty());
  EXPECT_TRUE(log->events.empty());
}

TEST_F(HooksTest, EveryCloseRequestIsHeldAndAnnouncedWithTheLabel) {
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(app->close_requested(WindowRef{"win-1"}));
  ASSERT_EQ(log->events.size(), 4u);  // two requests, each to both pages
  for (const auto& e : log->events) {
    EXPECT_EQ(e.name, "close-confirm");
    EXPECT_EQ(e.payload_json, "\"win-1\"");
  }
}

}  // namespace
}  // namespace norvane

// The built-in operations pages call: events between windows, the window title, and the
// end of the event loop with the last window.
#include "page_message_test.hpp"

namespace norvane {
namespace {

using testing::FakePlatform;
using BuiltinOperationsTest = testing::PageMessageTest;

// Three windows listen: main and win-1 to "mig:request", win-2 only to "other". A single emit from
// main must reach exactly the two "mig:request" listeners, in window order, with main hearing its
// own emit.
TEST_F(BuiltinOperationsTest, EventsReachTheListeningPagesIncludingTheSender) {
  log->windows = {"main", "win-1", "win-2"};
  send(message("plugin:event|listen", {{"event", "mig:request"}, {"handler", 4}}), true, "main");
  send(message("plugin:event|listen", {{"event", "mig:request"}, {"handler", 1}}), true, "win-1");
  send(message("plugin:event|listen", {{"event", "other"}, {"handler", 2}}), true, "win-2");
  send(message("plugin:event|emit", {{"event", "mig:request"}, {"payload", {{"a", "中"}}}}), true, "main");
  ASSERT_EQ(log->events.size(), 2u);
  EXPECT_EQ(log->events[0].label, "main");
  EXPECT_EQ(log->events[1].label, "win-1");
  // The payload's JSON reaches the page with the non-ASCII character kept as is, not escaped.
  EXPECT_EQ(log->events[0].payload_json, "{\"a\":\"中\"}");

  // Stopping a listener, or a new page load, ends the deliveries to that page.
  send(message("plugin:event|unlisten", {{"event", "mig:request"}, {"eventId", 4}}), true, "main");
  // The unlisten's eventId 4 is the handler number main listened with, so main stops listening.
  // The Started load of win-1 drops win-1's listener too, so no listener is left.
  app->page_load(WindowRef{"win-1"}, PageLoadStage::Started);
  log->events.clear();
  // With both listeners gone the broadcast reaches no page, which it reports as false.
  EXPECT_FALSE(broadcast_event(*app, "mig:request", nullptr));
  EXPECT_TRUE(log->events.empty());
}

// 100000 copies of a three-byte UTF-8 character are cut to 1000 characters, that is 3000 bytes, so
// the cut falls between characters rather than inside one.
TEST_F(BuiltinOperationsTest, AHugeTitleIsCutToAThousandCharactersOnACharacterBoundary) {
  std::string title;
  for (int i = 0; i < 100000; ++i) title += "题";
  send(message("plugin:window|set_title", {{"title", title}}));
  ASSERT_EQ(log->titles.size(), 1u);
  EXPECT_EQ(log->titles[0].second.size(), 1000u * 3);
  EXPECT_EQ(log->titles[0].second, title.substr(0, 3000));
  // A short title passes unchanged. titles records every call in order, so this one is the second
  // entry.
  send(message("plugin:window|set_title", {{"title", "短标题"}}));
  EXPECT_EQ(log->titles[1].second, "短标题");
}

// The recorded label is the window the message was sent from, given as send's third argument.
TEST_F(BuiltinOperationsTest, SetTitleActsOnTheCallingWindow) {
  send(message("plugin:window|set_title", {{"title", "● a.md — Norvane Markdown"}}), true, "win-3");
  ASSERT_EQ(log->titles.size(), 1u);
  EXPECT_EQ(log->titles[0], (std::pair<std::string, std::string>{"win-3", "● a.md — Norvane Markdown"}));
}

// Quit is asked for only when the last label goes: after main is destroyed win-1 remains and quit_
// stays false.
TEST_F(BuiltinOperationsTest, DestroyingTheLastWindowEndsTheLoop) {
  log->windows = {"main", "win-1"};
  auto& platform = static_cast<FakePlatform&>(app->platform());
  destroy_window(*app, WindowRef{"main"});
  EXPECT_FALSE(platform.quit_);
  destroy_window(*app, WindowRef{"win-1"});
  EXPECT_TRUE(platform.quit_);
}

}  // namespace
}  // namespace norvane

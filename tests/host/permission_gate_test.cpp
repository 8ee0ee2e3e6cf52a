#include "app/context/app_context.hpp"
#include "fake_platform.hpp"

#include <gtest/gtest.h>

namespace norvane {
namespace {

using testing::FakePlatform;

AppContext context_with_grants() {
  AppContext c;
  c.permissions = resolved_grants();
  return c;
}

struct GateTest : ::testing::Test {
  std::shared_ptr<FakePlatform::Log> log = std::make_shared<FakePlatform::Log>();
  std::unique_ptr<App> app = testing::make_test_app(
      log,
      [](Invocation& inv) {
        if (inv.name() != "known") return false;
        inv.answer(Answer::value_of("ran"));
        return true;
      },
      context_with_grants());

  Answer send(const Json& message, bool own_origin = true, const std::string& window = "main") {
    Answer result{false, Json("no answer")};
    app->page_message(WindowRef{window}, own_origin, to_json_text(message), [&](Answer a) { result = std::move(a); });
    return result;
  }
  Json message(const std::string& cmd, Json args = Json::object()) {
    return {{"token", app->page_token()}, {"cmd", cmd}, {"args", std::move(args)}};
  }
};

TEST_F(GateTest, ProgramCommandsPassForTheOwnPageAndUnknownNamesAreNotFound) {
  EXPECT_EQ(send(message("known")).value, "ran");
  const Answer unknown = send(message("Known"));
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "Command Known not found");
}

TEST_F(GateTest, BuiltinOperationsNeedAGrant) {
  const Answer updater = send(message("plugin:updater|check"));
  EXPECT_FALSE(updater.ok);
  EXPECT_EQ(updater.value, "Command plugin:updater|check not allowed by ACL");
  for (const char* window : {"main", "win-1", "win-27"}) {
    EXPECT_TRUE(send(message("plugin:event|listen", {{"event", "x"}, {"handler", 1}}), true, window).ok) << window;
    EXPECT_TRUE(send(message("plugin:window|set_title", {{"title", "T"}}), true, window).ok) << window;
  }
}

TEST_F(GateTest, CallsFromOutsideTheOwnPageAreRefused) {
  // A foreign address, and a frame that does not know the page token, are both outside.
  Json no_token = message("known");
  no_token.erase("token");
  for (const auto& [msg, own] : {std::pair{message("known"), false}, std::pair{no_token, true}}) {
    const Answer a = send(msg, own);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, "Command known not allowed by ACL");
  }
  EXPECT_EQ(send(message("plugin:event|emit", {{"event", "x"}}), false).value,
            "Command plugin:event|emit not allowed by ACL");
}

TEST_F(GateTest, MalformedMessagesAreRejectedNotFatal) {
  Answer result{true, nullptr};
  for (const std::string text : {"", "not json", "[1,2]", "{\"cmd\":5}", "{\"args\":{}}"}) {
    app->page_message(WindowRef{"main"}, true, text, [&](Answer a) { result = std::move(a); });
    EXPECT_FALSE(result.ok) << text;
  }
  // Ill-typed members of the built-in operations are taken as absent, never as a fault.
  for (const Json& args : {Json{{"event", 5}, {"eventId", "x"}}, Json{{"handler", 1.5}}, Json::array()}) {
    EXPECT_TRUE(send(message("plugin:event|unlisten", args)).ok) << args.dump();
    EXPECT_TRUE(send(message("plugin:event|listen", args)).ok) << args.dump();
    EXPECT_TRUE(send(message("plugin:event|emit", args)).ok) << args.dump();
  }
}

// `args` holding `levels` arrays inside each other.
std::string nested_args(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST_F(GateTest, ADeeplyNestedMessageIsRefusedWithoutHarm) {
  const std::string token = app->page_token();
  const auto raw = [&](const std::string& text, bool own = true) {
    Answer result{true, Json("no answer")};
    app->page_message(WindowRef{"main"}, own, text, [&](Answer a) { result = std::move(a); });
    return result;
  };
  // From any frame, with or without the token: refused, and the host lives on.
  for (const std::string& head : {std::string("{"), "{\"token\":\"" + token + "\","}) {
    const Answer deep = raw(head + "\"cmd\":\"known\",\"args\":" + nested_args(100000) + "}");
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.value, "malformed command message");
  }
  // The envelope is one level: 511 more are still a message, 512 more are not.
  const std::string head = "{\"token\":\"" + token + "\",\"cmd\":\"known\",\"args\":";
  EXPECT_EQ(raw(head + nested_args(511) + "}").value, "ran");
  EXPECT_EQ(raw(head + nested_args(512) + "}").value, "malformed command message");
}

TEST_F(GateTest, TheTokenCountsOnlyAsTheFirstMemberFromTheOwnPage) {
  const std::string token = app->page_token();
  const std::string wrong = std::string(token.size(), token[0] == 'a' ? 'b' : 'a');
  struct Case {
    std::string text;
    bool own_origin;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"{\"token\":\"" + token + "\",\"cmd\":\"known\"}", true, "ran"},
      {"{\"token\":\"" + token + "\",\"cmd\":\"known\"}", false, "Command known not allowed by ACL"},
      {"{\"cmd\":\"known\",\"token\":\"" + token + "\"}", true, "Command known not allowed by ACL"},
      {"{\"token\":\"" + wrong + "\",\"cmd\":\"known\"}", true, "Command known not allowed by ACL"},
      {"{\"token\":\"" + token + "x\",\"cmd\":\"known\"}", true, "Command known not allowed by ACL"},
      {"{\"token\":\"" + token.substr(0, 8) + "\",\"cmd\":\"known\"}", true, "Command known not allowed by ACL"},
  };
  for (const Case& c : cases) {
    Answer result{true, Json("no answer")};
    app->page_message(WindowRef{"main"}, c.own_origin, c.text, [&](Answer a) { result = std::move(a); });
    EXPECT_EQ(result.value, c.answer) << c.text;
  }
}

TEST_F(GateTest, AHugeTitleIsCutToAThousandCharactersOnACharacterBoundary) {
  std::string title;
  for (int i = 0; i < 100000; ++i) title += "题";
  send(message("plugin:window|set_title", {{"title", title}}));
  ASSERT_EQ(log->titles.size(), 1u);
  EXPECT_EQ(log->titles[0].second.size(), 1000u * 3);
  EXPECT_EQ(log->titles[0].second, title.substr(0, 3000));
  send(message("plugin:window|set_title", {{"title", "短标题"}}));
  EXPECT_EQ(log->titles[1].second, "短标题");
}

TEST_F(GateTest, EventsReachTheListeningPagesIncludingTheSender) {
  log->windows = {"main", "win-1", "win-2"};
  send(message("plugin:event|listen", {{"event", "mig:request"}, {"handler", 4}}), true, "main");
  send(message("plugin:event|listen", {{"event", "mig:request"}, {"handler", 1}}), true, "win-1");
  send(message("plugin:event|listen", {{"event", "other"}, {"handler", 2}}), true, "win-2");
  send(message("plugin:event|emit", {{"event", "mig:request"}, {"payload", {{"a", "中"}}}}), true, "main");
  ASSERT_EQ(log->events.size(), 2u);
  EXPECT_EQ(log->events[0].label, "main");
  EXPECT_EQ(log->events[1].label, "win-1");
  EXPECT_EQ(log->events[0].payload_json, "{\"a\":\"中\"}");

  // Stopping a listener, or a new page load, ends the deliveries to that page.
  send(message("plugin:event|unlisten", {{"event", "mig:request"}, {"eventId", 4}}), true, "main");
  app->page_load(WindowRef{"win-1"}, PageLoadStage::Started);
  log->events.clear();
  EXPECT_FALSE(broadcast_event(*app, "mig:request", nullptr));
  EXPECT_TRUE(log->events.empty());
}

TEST_F(GateTest, SetTitleActsOnTheCallingWindow) {
  send(message("plugin:window|set_title", {{"title", "● a.md — Norvane Markdown"}}), true, "win-3");
  ASSERT_EQ(log->titles.size(), 1u);
  EXPECT_EQ(log->titles[0], (std::pair<std::string, std::string>{"win-3", "● a.md — Norvane Markdown"}));
}

TEST_F(GateTest, DestroyingTheLastWindowEndsTheLoop) {
  log->windows = {"main", "win-1"};
  auto& platform = static_cast<FakePlatform&>(app->platform());
  destroy_window(*app, WindowRef{"main"});
  EXPECT_FALSE(platform.quit_);
  destroy_window(*app, WindowRef{"win-1"});
  EXPECT_TRUE(platform.quit_);
}

}  // namespace
}  // namespace norvane

// The permission gate: which page messages reach a command, and how the others are refused.
#include "page_message_test.hpp"

namespace norvane {
namespace {

using GateTest = testing::PageMessageTest;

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

}  // namespace
}  // namespace norvane

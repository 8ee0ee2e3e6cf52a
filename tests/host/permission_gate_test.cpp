// The permission gate: which page messages reach a command, and how the others are refused.
#include "page_message_test.hpp"

namespace norvane {
namespace {

using GateTest = testing::PageMessageTest;

// Command names are matched exactly: "Known" is a not-found error, not an ACL refusal.
TEST_F(GateTest, ProgramCommandsPassForTheOwnPageAndUnknownNamesAreNotFound) {
  EXPECT_EQ(send(message("known")).value, "ran");
  const Answer unknown = send(message("Known"));
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "Command Known not found");
}

// The updater check is refused for lack of a grant, while event listen and window set_title pass
// for any window label, even "win-27".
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
  // A foreign origin that carries the token, and the own origin without a token, both get the same
  // ACL text as a command that lacks a grant. Built-in operations are refused from a foreign
  // origin as well.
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
  // Empty text, invalid JSON, a non-object and a wrong or missing "cmd" each get an answer with ok
  // false, and the host carries on.
  for (const std::string text : {"", "not json", "[1,2]", "{\"cmd\":5}", "{\"args\":{}}"}) {
    app->page_message(WindowRef{"main"}, true, text, [&](Answer a) { result = std::move(a); });
    EXPECT_FALSE(result.ok) << text;
  }
  // Ill-typed members of the built-in operations are taken as absent, never as a fault.
  for (const Json& args : {Json{{"event", 5}, {"eventId", "x"}}, Json{{"handler", 1.5}}, Json::array()}) {
    // A string event id, a fractional handler and an array of arguments are each read as absent,
    // and the call still answers ok.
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
    // 100000 nested arrays are refused, with or without the token, and the answer still arrives.
    const Answer deep = raw(head + "\"cmd\":\"known\",\"args\":" + nested_args(100000) + "}");
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.value, "malformed command message");
  }
  // The envelope is one level: 511 more are still a message, 512 more are not.
  const std::string head = "{\"token\":\"" + token + "\",\"cmd\":\"known\",\"args\":";
  // The object counts as one level, so 1 + 511 = 512 levels are accepted and 513 are refused.
  EXPECT_EQ(raw(head + nested_args(511) + "}").value, "ran");
  EXPECT_EQ(raw(head + nested_args(512) + "}").value, "malformed command message");
}

TEST_F(GateTest, TheTokenCountsOnlyAsTheFirstMemberFromTheOwnPage) {
  const std::string token = app->page_token();
  // A string of the token's length made only of 'a', or of 'b' when the token starts with 'a', so
  // it can never equal the token.
  const std::string wrong = std::string(token.size(), token[0] == 'a' ? 'b' : 'a');
  struct Case {
    std::string text;
    bool own_origin;
    std::string answer;
  };
  // Only the exact token, as the first member and from the own origin, passes. The same token
  // after "cmd", a different token, the token with an extra character, or only its first 8
  // characters are all refused.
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

}  // namespace
}  // namespace norvane

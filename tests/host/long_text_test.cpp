// A document's text beside the message's JSON, both ways: the page's long text fills the
// argument its message names, and an answer's long text goes out beside its JSON.
#include "app/commands/records.hpp"
#include "framework/page_message.hpp"
#include "page_message_test.hpp"

namespace norvane {
namespace {

struct LongTextTest : testing::PageMessageTest {
  LongTextTest() {
    app = testing::make_test_app(
        log,
        [](Invocation& inv) {
          if (inv.name() != "known") return false;
          inv.answer(Answer::value_of(inv.args()));
          return true;
        },
        testing::context_with_grants());
  }
  Answer send_beside(const Json& head, std::string long_text, bool own_origin = true) {
    Answer result{false, Json("no answer")};
    app->page_message(
        WindowRef{"main"}, own_origin, to_json_text(head), [&](Answer a) { result = std::move(a); },
        std::move(long_text));
    return result;
  }
};

TEST_F(LongTextTest, TheTextFillsTheArgumentTheMessageNames) {
  Json head = message("known", {{"eol", "\n"}});
  head["longText"] = "content";
  const std::string text("a\0\"b\\ 中\n", 10);
  const Answer a = send_beside(head, text);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.value, Json({{"eol", "\n"}, {"content", text}}));
}

TEST_F(LongTextTest, AMessageThatDoesNotMatchItsTextIsMalformed) {
  const auto with = [&](Json args, Json name) {
    Json head = message("known", std::move(args));
    if (!name.is_null()) head["longText"] = std::move(name);
    return head;
  };
  const std::vector<std::pair<Json, std::optional<std::string>>> cases = {
      {with(Json::object(), nullptr), "text without a name"},
      {with(Json::object(), "content"), std::nullopt},  // a name without a text
      {with(Json::object(), 5), "x"},
      {with({{"content", "inside"}}, "content"), "x"},  // never replaces an argument
      {with(Json::array(), "content"), "x"},
      {with(Json::object(), "content"), "a\xC3"},  // not UTF-8
  };
  for (const auto& [head, text] : cases) {
    Answer result{true, Json("no answer")};
    app->page_message(WindowRef{"main"}, true, to_json_text(head), [&](Answer a) { result = std::move(a); }, text);
    EXPECT_FALSE(result.ok) << head.dump();
    EXPECT_EQ(result.value, kMalformedMessage) << head.dump();
  }
}

TEST_F(LongTextTest, TheSenderIsCheckedAsForAnyMessage) {
  Json head = message("known");
  head["longText"] = "content";
  EXPECT_EQ(send_beside(head, "x", false).value, "Command known not allowed by ACL");
  head.erase("token");
  EXPECT_EQ(send_beside(head, "x").value, "Command known not allowed by ACL");
}

TEST(AnswerEnvelope, AFileRecordsTextGoesBesideItsJsonInItsPlace) {
  std::optional<LongText> beside;
  const std::string envelope =
      answer_envelope(file_result_answer(make_file_result("/a.md", "x\"\n\xC3", "\n")), beside);
  EXPECT_EQ(envelope, R"j({"ok":true,"value":{"ok":true,"path":"/a.md","name":"a.md","text":null,"eol":"\n"},)j"
                      R"j("longText":"text"})j");
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->member, "text");
  EXPECT_EQ(beside->text, "x\"\n\xEF\xBF\xBD");  // made valid UTF-8 on the way
  // Other answers travel inside the JSON as before.
  EXPECT_EQ(answer_envelope(Answer::value_of({{"a", 1}}), beside), R"j({"ok":true,"value":{"a":1}})j");
  EXPECT_FALSE(beside);
  EXPECT_EQ(answer_envelope(Answer::rejection("no"), beside), R"j({"ok":false,"error":"no"})j");
}

}  // namespace
}  // namespace norvane

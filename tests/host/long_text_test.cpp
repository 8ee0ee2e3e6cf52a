// Documents' texts beside the JSON, both ways: the page's long texts fill the places its
// message names, anywhere in the arguments; answers and events carry theirs beside too,
// and a value taken apart or put together keeps each text with its place.
#include "app/commands/records.hpp"
#include "framework/long_texts.hpp"
#include "framework/page_message.hpp"
#include "page_message_test.hpp"

namespace norvane {
namespace {

struct LongTextTest : testing::PageMessageTest {
  LongTextTest() {
    app = testing::make_test_app(
        log,
        [](Invocation& inv) {
          if (inv.name() == "content") {
            inv.answer(Answer::value_of(take_command_arg_string(inv, "content")));
            return true;
          }
          if (inv.name() != "known") return false;
          // Echoes the arguments with their texts, which go back beside the answer's JSON.
          inv.answer(Answer::value_with_texts(Payload{inv.args(), inv.arg_texts()}));
          return true;
        },
        testing::context_with_grants());
  }
  Answer send_beside(const Json& head, std::vector<std::string> texts, bool own_origin = true) {
    Answer result{false, Json("no answer")};
    app->page_message(
        WindowRef{"main"}, own_origin, to_json_text(head), [&](Answer a) { result = std::move(a); },
        std::move(texts));
    // Read back whole, its texts written in; `long_texts` still shows what went beside.
    if (!result.long_texts.empty()) result.value = Json::parse(answer_value_text(Answer(result)));
    return result;
  }
  Json beside(const std::string& cmd, Json args, Json places) {
    Json head = message(cmd, std::move(args));
    head["longTexts"] = std::move(places);
    return head;
  }
};

TEST_F(LongTextTest, TextsFillThePlacesTheMessageNamesAtAnyDepth) {
  const std::string text("a\0\"b\\ 中\r\n", 11);
  const std::string other = "第二个文档\n";
  const Json args = {{"mode", "tabs"},
                     {"docs", Json::array({{{"text", nullptr}, {"lastSaved", nullptr}, {"eol", "\r\n"}},
                                           {{"text", nullptr}, {"a/b~c", nullptr}}})}};
  const Answer a = send_beside(
      beside("known", args, Json::parse(R"([["/docs/0/text", "/docs/0/lastSaved"], ["/docs/1/text", "/docs/1/a~1b~0c"]])")),
      {text, other});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value, Json({{"mode", "tabs"},
                           {"docs", Json::array({{{"text", text}, {"lastSaved", text}, {"eol", "\r\n"}},
                                                 {{"text", other}, {"a/b~c", other}}})}}));
  // Each text went back beside the answer once, however many places it fills.
  ASSERT_EQ(a.long_texts.size(), 2u);
  EXPECT_EQ(a.long_texts[0].places, (std::vector<std::string>{"/docs/0/text", "/docs/0/lastSaved"}));
  // A command reads a top-level text as any string argument.
  const Answer c = send_beside(beside("content", {{"content", nullptr}}, Json::parse(R"([["/content"]])")), {text});
  EXPECT_EQ(c.value, text);
}

TEST_F(LongTextTest, AMessageThatDoesNotMatchItsTextsIsMalformed) {
  struct Case {
    Json args, places;
    std::vector<std::string> texts;
  };
  const Json doc = {{"docs", Json::array({{{"text", nullptr}}})}, {"content", "inside"}};
  const std::vector<Case> cases = {
      {doc, nullptr, {"text without places"}},
      {doc, Json::parse(R"([["/docs/0/text"]])"), {}},  // places without a text
      {doc, Json::parse(R"([["/docs/0/text"], ["/docs/0/text"]])"), {"x", "y"}},  // a place named twice
      {doc, Json::parse(R"([[]])"), {"x"}},  // a text with no place
      {doc, Json::parse(R"(["/docs/0/text"])"), {"x"}},
      {doc, Json::parse(R"([[5]])"), {"x"}},
      {doc, Json::parse(R"([["/content"]])"), {"x"}},  // never replaces what the JSON holds
      {doc, Json::parse(R"([["/docs/1/text"]])"), {"x"}},
      {doc, Json::parse(R"([["/docs/00/text"]])"), {"x"}},
      {doc, Json::parse(R"([["/docs/0/text/x"]])"), {"x"}},
      {doc, Json::parse(R"([["docs/0/text"]])"), {"x"}},
      {doc, Json::parse(R"([["/docs~2/0/text"]])"), {"x"}},
      {doc, Json::parse(R"([[""]])"), {"x"}},  // the arguments themselves
      {doc, Json::parse(R"([["/docs/0/text"]])"), {"a\xC3"}},  // not UTF-8
  };
  for (const Case& c : cases) {
    Json head = message("known", c.args);
    if (!c.places.is_null()) head["longTexts"] = c.places;
    const Answer a = send_beside(head, c.texts);
    EXPECT_FALSE(a.ok) << c.places.dump();
    EXPECT_EQ(a.value, kMalformedMessage) << c.places.dump();
  }
}

TEST_F(LongTextTest, TheSenderIsCheckedAsForAnyMessage) {
  Json head = beside("known", {{"content", nullptr}}, Json::parse(R"([["/content"]])"));
  EXPECT_EQ(send_beside(head, {"x"}, false).value, "Command known not allowed by ACL");
  head.erase("token");
  EXPECT_EQ(send_beside(head, {"x"}).value, "Command known not allowed by ACL");
}

TEST(AnswerEnvelope, AFileRecordsTextGoesBesideItsJsonInItsPlace) {
  LongTexts beside;
  const std::string envelope =
      answer_envelope(file_result_answer(make_file_result("/a.md", "x\"\n\xC3", "\n")), beside);
  EXPECT_EQ(envelope, R"j({"ok":true,"value":{"ok":true,"path":"/a.md","name":"a.md","text":null,"eol":"\n"},)j"
                      R"j("longTexts":[["/text"]]})j");
  ASSERT_EQ(beside.size(), 1u);
  EXPECT_EQ(beside[0].text, "x\"\n\xEF\xBF\xBD");  // made valid UTF-8 on the way
  // Other answers travel inside the JSON as before.
  EXPECT_EQ(answer_envelope(Answer::value_of({{"a", 1}}), beside), R"j({"ok":true,"value":{"a":1}})j");
  EXPECT_TRUE(beside.empty());
  EXPECT_EQ(answer_envelope(Answer::rejection("no"), beside), R"j({"ok":false,"error":"no"})j");
}

// Documents taken apart (one per window) and put together (a gathering's answer) keep each
// text with its place; a text two documents share is copied only when they part.
TEST(Payloads, TextsFollowTheirValuesApartAndTogether) {
  Payload list{Json::parse(R"([{"text":null,"lastSaved":null},{"text":null},{"n":1}])"),
               {LongText{{"/0/text", "/0/lastSaved", "/1/text"}, "shared"}}};
  std::vector<Payload> docs = take_elements(std::move(list));
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(joined_json_text(docs[0].json, docs[0].texts), R"({"text":"shared","lastSaved":"shared"})");
  ASSERT_EQ(docs[0].texts.size(), 1u);
  EXPECT_EQ(docs[0].texts[0].places, (std::vector<std::string>{"/text", "/lastSaved"}));
  EXPECT_EQ(joined_json_text(docs[1].json, docs[1].texts), R"({"text":"shared"})");
  EXPECT_TRUE(docs[2].texts.empty());

  Payload answers{Json::array(), {}};
  for (Payload& doc : docs) {
    Payload entry{Json{{"label", "w"}}, {}};
    put_member(entry, "docs", std::move(doc));
    push_element(answers, std::move(entry));
  }
  EXPECT_EQ(places_json(answers.texts), R"([["/0/docs/text","/0/docs/lastSaved"],["/1/docs/text"]])");
  const Json whole = Json::parse(joined_json_text(answers.json, answers.texts));
  EXPECT_EQ(whole[0]["docs"]["lastSaved"], "shared");
  EXPECT_EQ(whole[2]["docs"], Json({{"n", 1}}));
}

}  // namespace
}  // namespace norvane

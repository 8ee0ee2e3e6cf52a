// The web-view window's parts that need no web view: its data folder, the origin
// check on a message's source, and the text that travels between host and page.
#include "framework/win32/web_glue.hpp"

#include "framework/invocation.hpp"

#include <gtest/gtest.h>

namespace norvane::win32 {
namespace {

TEST(WebGlue, DataFolderIsThePerUserFolderOfTheProgram) {
  // The folder is the base joined with the identifier, and one trailing separator on the base does
  // not produce a doubled one.
  EXPECT_EQ(web_data_folder(L"C:\\Users\\张三\\AppData\\Local", "com.norvane.markdown"),
            L"C:\\Users\\张三\\AppData\\Local\\com.norvane.markdown");
  EXPECT_EQ(web_data_folder(L"C:\\Users\\u\\AppData\\Local\\", "com.norvane.markdown"),
            L"C:\\Users\\u\\AppData\\Local\\com.norvane.markdown");
}

// A matching prefix is not enough: a longer host, a host with a suffix, plain http and the origin
// appearing inside a path are all refused, as is an empty source.
TEST(WebGlue, OnlyThePagesOwnOriginCounts) {
  const struct {
    const char* source;
    bool own;
  } cases[] = {
      {"https://norvane.example", true},
      {"https://norvane.example/", true},
      {"https://norvane.example/index.html?x#y", true},
      {"https://norvane.example.evil.com/", false},
      {"https://norvane.examplex/", false},
      {"http://norvane.example/", false},
      {"https://evil.com/https://norvane.example/", false},
      {"file:///C:/notes/a.md", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_page_origin(c.source), c.own) << c.source;
}

TEST(WebGlue, PostedMessagesCarryARequestNumberOrADrop) {
  // A posted message is an id, a colon, then the JSON text, and the id is kept as a string.
  const auto request = split_posted_message("17:{\"token\":\"t\",\"cmd\":\"x\"}");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, "17");
  EXPECT_EQ(request->text, "{\"token\":\"t\",\"cmd\":\"x\"}");
  EXPECT_EQ(split_posted_message("drop:{}")->id, "drop");
  // Refused inputs: an empty message, an empty id, no colon, digits followed by letters, a sign,
  // 17 digits, and a word other than "drop".
  for (const char* refused : {"", ":{}", "{\"cmd\":\"x\"}", "1x:{}", "-1:{}", "12345678901234567:{}", "evil:{}"}) {
    EXPECT_FALSE(split_posted_message(refused)) << refused;
  }
}

TEST(WebGlue, AnswersAndEventsAreJsonThePageReads) {
  // The id becomes a JSON number, and the inner quote is escaped while "</script>" stays as
  // written.
  EXPECT_EQ(answer_json("3", true, answer_value_text(Answer::value_of(Json{{"a", "中\"</script>"}}))),
            "{\"answer\":3,\"ok\":true,\"value\":{\"a\":\"中\\\"</script>\"}}");
  // A rejection gives ok false, with its text as the value string.
  EXPECT_EQ(answer_json("4", false, answer_value_text(Answer::rejection("文件不存在"))),
            "{\"answer\":4,\"ok\":false,\"value\":\"文件不存在\"}");
  // A written answer, a document's text in its place.
  EXPECT_EQ(answer_json("5", true, answer_value_text(Answer::written_value("{\"text\":null}", {LongText{{"/text"}, "a\nb"}}))),
            "{\"answer\":5,\"ok\":true,\"value\":{\"text\":\"a\\nb\"}}");
  // The event is parsed back rather than compared as text; the name is escaped, and the payload is
  // embedded as JSON, not as a string.
  const std::string event = event_json("menu\"x", "{\"p\":[1,null]}");
  EXPECT_EQ(Json::parse(event), (Json{{"event", "menu\"x"}, {"payload", {{"p", {1, nullptr}}}}}));
  // A name that is not valid UTF-8 still makes valid JSON.
  EXPECT_EQ(Json::parse(event_json("bad\xff", "null"))["event"], "bad\uFFFD");
}

TEST(WebGlue, PageFilesGoOutCompressedForTheWebViewToDecode) {
  // Content-Length follows the second field (120, not 400). Only the file not marked false gets
  // Content-Encoding: br.
  const EmbeddedFile packed{nullptr, 120, 400}, stored{nullptr, 50, 50, false};
  EXPECT_EQ(page_response_headers({"/app.js", "text/javascript; charset=utf-8", &packed}),
            "Content-Type: text/javascript; charset=utf-8\r\nContent-Length: 120\r\nCache-Control: no-store\r\n"
            "Content-Encoding: br");
  EXPECT_EQ(page_response_headers({"/icon-32.png", "image/png", &stored}),
            "Content-Type: image/png\r\nContent-Length: 50\r\nCache-Control: no-store");
}

TEST(WebGlue, DropPositionsComeOnlyFromTheOwnPage) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  const std::string drop = "{\"token\":\"" + token + "\",\"x\":120.5,\"y\":48}";
  // The position is answered only when the message came from the page's own origin (the second
  // argument) and carries the matching token; x and y are returned as numbers.
  EXPECT_EQ(drop_position(drop, true, token), (Json{{"x", 120.5}, {"y", 48}}));
  EXPECT_FALSE(drop_position(drop, false, token));
  EXPECT_FALSE(drop_position("{\"token\":\"other\",\"x\":1,\"y\":2}", true, token));
  // An x that is a string or a nested array is refused, even with the right origin and token.
  EXPECT_FALSE(drop_position("{\"token\":\"" + token + "\",\"x\":\"1\",\"y\":2}", true, token));
  EXPECT_FALSE(drop_position("{\"token\":\"" + token + "\",\"x\":[[[1]]],\"y\":2}", true, token));
}

}  // namespace
}  // namespace norvane::win32

// The records' exact JSON form and the last-component rule behind `name`.
#include "app/commands/records.hpp"
#include "framework/json.hpp"

#include <gtest/gtest.h>

namespace norvane {
namespace {

// The text the page receives for a record.
std::string file_result_json(FileResult r) { return answer_value_text(file_result_answer(std::move(r))); }
// Folder results become text through to_json and to_json_text directly, not through the answer
// wrapper that file_result_json uses above.
std::string folder_result_json(FolderResult r) { return to_json_text(to_json(std::move(r))); }

// Trailing slashes and "." components are skipped before the last component is taken, so "/a/./"
// gives "a". A last component of ".." gives "" rather than a parent's name. Root, empty and "."
// paths also give "".
TEST(LastPathComponent, FollowsThePathRulesNotBasename) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/docs/a.md", "a.md"},   {"/notes/", "notes"},  {"/notes//", "notes"}, {"/a/.", "a"},
      {"/a/./", "a"},           {"a/b", "b"},          {"a.md", "a.md"},      {"/", ""},
      {"//", ""},               {"", ""},              {".", ""},             {"./", ""},
      {"..", ""},               {"/a/..", ""},         {"/a/../", ""},        {"/a/../b", "b"},
      {"C:\\docs\\a.md", "C:\\docs\\a.md"},  // a backslash is an ordinary character here
  };
  // The path is streamed into each failure so that a failing case names its input.
  for (const auto& [path, name] : cases) EXPECT_EQ(last_path_component(path), name) << path;
}

TEST(FileResultJson, WritesOnlyTheSetFieldsInTheirOrder) {
  // Keys always come in the order ok, path, name, text, eol, and name is derived from path by
  // last_path_component.
  EXPECT_EQ(file_result_json(make_file_result("/docs/a.md", "# hi\n", "\r\n")),
            R"j({"ok":true,"path":"/docs/a.md","name":"a.md","text":"# hi\n","eol":"\r\n"})j");
  // A dismissed result writes only ok and canceled, with no path fields.
  EXPECT_EQ(file_result_json(FileResult::dismissed()), R"j({"ok":false,"canceled":true})j");
  // The error text is carried verbatim as the only other key.
  EXPECT_EQ(file_result_json(FileResult::failure("No such file or directory (os error 2)")),
            R"j({"ok":false,"error":"No such file or directory (os error 2)"})j");
  // After a write: the empty text is still written, and the ending is echoed as sent.
  EXPECT_EQ(file_result_json(make_file_result("/r", "", "x")),
            R"j({"ok":true,"path":"/r","name":"r","text":"","eol":"x"})j");
}

TEST(FileResultJson, EscapesWhatJsonRequiresAndKeepsOtherCharactersRaw) {
  const std::string text = "q\" b\\ t\t 中 \x01 \x1f \x7f \b\f\r\n \xE2\x80\xA8";
  EXPECT_EQ(file_result_json(make_file_result("/a", text, "\n")),
            "{\"ok\":true,\"path\":\"/a\",\"name\":\"a\",\"text\":"
            "\"q\\\" b\\\\ t\\t 中 \\u0001 \\u001f \x7f \\b\\f\\r\\n \xE2\x80\xA8\",\"eol\":\"\\n\"}");
}

TEST(FileResultJson, MakesEveryStringValidUtf8) {
  // A lone 0xFF in the path and a truncated 0xC3 at the end of the text each become U+FFFD (EF BF
  // BD).
  FileResult r = make_file_result("/d/\xFFx.md", "a\xC3", "\n");
  EXPECT_EQ(*r.path, "/d/\xEF\xBF\xBDx.md");
  // name is taken from the already repaired path, so it carries the same replacement.
  EXPECT_EQ(*r.name, "\xEF\xBF\xBDx.md");
  // A field set directly with stray bytes is still written as valid UTF-8.
  EXPECT_EQ(file_result_json(std::move(r)), "{\"ok\":true,\"path\":\"/d/\xEF\xBF\xBDx.md\",\"name\":"
                                 "\"\xEF\xBF\xBDx.md\",\"text\":\"a\xEF\xBF\xBD\",\"eol\":\"\\n\"}");
}

TEST(FolderResultJson, WritesEntriesAsAnArrayEvenWhenEmpty) {
  // An empty listing still writes "entries":[], and the root's name is "" by the last-component
  // rule.
  EXPECT_EQ(folder_result_json(FolderResult::listing("/", {})),
            R"j({"ok":true,"path":"/","name":"","entries":[]})j");
  // Each entry writes name, path and isDir in that order, and quotes inside names are escaped.
  // "/n/" is named "n".
  EXPECT_EQ(folder_result_json(FolderResult::listing(
                "/n/", {{"sub", "/n/sub", true}, {"a \"b\".md", "/n/a \"b\".md", false}})),
            R"j({"ok":true,"path":"/n/","name":"n","entries":[{"name":"sub","path":"/n/sub","isDir":true},)j"
            R"j({"name":"a \"b\".md","path":"/n/a \"b\".md","isDir":false}]})j");
  // Canceled and failed folder results have the same shapes as file results.
  EXPECT_EQ(folder_result_json(FolderResult::dismissed()), R"j({"ok":false,"canceled":true})j");
  EXPECT_EQ(folder_result_json(FolderResult::failure("e")), R"j({"ok":false,"error":"e"})j");
}

}  // namespace
}  // namespace norvane

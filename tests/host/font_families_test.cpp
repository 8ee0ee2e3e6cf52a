#include "framework/embedded.hpp"
#include "framework/font_families.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace norvane {
namespace {

using Names = std::vector<std::string>;
using Stacks = std::map<std::string, std::string>;

TEST(FontFamilies, NamedInTheFontStacksEachOnceAndWithoutGenericFamilies) {
  const struct {
    const char* css;
    Names families;
  } cases[] = {
      // `system-ui` is looked up by name like any family, and can be missing like one.
      {":root { --font-ui: \"Segoe UI\", 'Microsoft YaHei', system-ui, sans-serif; }",
       {"Segoe UI", "Microsoft YaHei", "system-ui"}},
      // An unquoted name of several words stands for them joined by single spaces.
      {":root{--font-mono:Courier   New,Consolas,monospace}", {"Courier New", "Consolas"}},
      // Each once, in the order first named, whatever the case.
      {"a { --font-a: X, \"Y\"; } b { --font-b: y, x, Z; }", {"X", "Y", "Z"}},
      // Only the font stacks; values built with functions, keywords and escapes name no family.
      {"a { font-family: Arial; content: \"Arial\"; --gap: Foo; --font-c: var(--font-ui), inherit; }", {}},
      {"a { --font-d: ui-monospace, Emoji, MATH, \"Esc\\\"aped\", Plain; }", {"Plain"}},
      // Comments, and separators inside quotes.
      {"/* --font-e: Hidden; */ a { --font-e: \"A;B\", /* C, */ \"D{E}\"; }", {"A;B", "D{E}"}},
      {"a { --font-f: \"unclosed; }", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(font_families_named(c.css), c.families) << c.css;
}

TEST(FontFamilies, StacksLoseTheMissingFamiliesAndKeepTheRestAsWritten) {
  const char* css =
      ":root {\n  --font-ui: \"Segoe UI\", 'Microsoft YaHei', system-ui, sans-serif;\n"
      "  --font-mono: Courier   New, \"JetBrains Mono\", monospace;\n  --font-one: \"Only\";\n}\n";
  const struct {
    Names missing;
    Stacks stacks;
  } cases[] = {
      {{"Segoe UI", "Microsoft YaHei", "Courier New"},
       {{"--font-ui", "system-ui, sans-serif"}, {"--font-mono", "\"JetBrains Mono\", monospace"}}},
      // Names compare without regard to case; what is not in a stack changes nothing.
      {{"segoe ui", "Arial"}, {{"--font-ui", "'Microsoft YaHei', system-ui, sans-serif"}}},
      {{"Segoe UI", "Microsoft YaHei", "System-UI"}, {{"--font-ui", "sans-serif"}}},
      {{"JetBrains Mono"}, {{"--font-mono", "Courier   New, monospace"}}},
      // A stack that would lose every entry stays as it is.
      {{"Only"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(font_stacks_without(css, c.missing), c.stacks) << ::testing::PrintToString(c.missing);
}

TEST(FontFamilies, AStackDeclaredTwiceWithDifferentFamiliesIsLeftAsWritten) {
  const char* css = ":root { --font-ui: \"A\", sans-serif; --font-x: \"A\", serif; }\n"
                    "[data-theme=dark] { --font-ui: \"B\", \"A\", sans-serif; --font-x: \"A\", serif; }";
  EXPECT_EQ(font_stacks_without(css, {"A"}), (Stacks{{"--font-x", "serif"}}));
}

TEST(FontFamilies, ThePageStyleSheetIsTheEmbeddedOne) {
  const Names families = font_families_named(page_style_sheet(PageFiles(page_file_table())));
  for (const char* family : {"Segoe UI", "JetBrains Mono"}) {
    EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
  }
  EXPECT_EQ(page_style_sheet(PageFiles()), "");
}

}  // namespace
}  // namespace norvane

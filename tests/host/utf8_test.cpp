// UTF-8 checking and the lossy decoding used for names from the system.
#include "framework/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvane {
namespace {

TEST(Utf8, ReplacesEachMaximalInvalidSubsequenceOnce) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated three-byte sequence: one
      {"\xE2\x82" "a", "\xEF\xBF\xBD" "a"},
      {"\xF0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead: each byte alone
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::decode_lossy(c.in), c.out);
    EXPECT_EQ(utf8::is_valid(c.in), c.in == c.out);
  }
}

TEST(Utf8, ChecksALongTextThroughout) {
  // Long enough for the checker's wide steps: a fault at any place is found.
  const std::string line = std::string("text 中文 😀 \0 ", 19) + "\xC3\xA9\n";
  std::string text;
  for (int i = 0; i < 200; ++i) text += line;
  EXPECT_TRUE(utf8::is_valid(text));
  for (const std::string fault : {"\xFF", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF"}) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, text.size() / 2 + 1, text.size()}) {
      std::string broken = text;
      broken.insert(at, fault);
      EXPECT_FALSE(utf8::is_valid(broken)) << at;
    }
  }
}

}  // namespace
}  // namespace norvane

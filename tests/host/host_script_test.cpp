#include "fake_platform.hpp"
#include "framework/host_script.hpp"

#include <gtest/gtest.h>

namespace norvane {
namespace {

using testing::FakePlatform;
using testing::make_test_app;

// The stacks travel as values in the init object, never pasted in as script.
TEST(HostScript, CarriesTheFontStacksThePageGetsBeforeItsLayout) {
  const auto app = make_test_app(std::make_shared<FakePlatform::Log>());
  const std::string script = host_script_for(*app, "main", {{"--font-ui", "system-ui, \"A B\""}});
  EXPECT_NE(script.find(R"("fontStacks":{"--font-ui":"system-ui, \"A B\""})"), std::string::npos);
  EXPECT_EQ(script.find("__NORVANE_INIT__"), std::string::npos);
  EXPECT_NE(host_script_for(*app, "main").find(R"("fontStacks":{})"), std::string::npos);
}

// The start-up facts may carry a whole document: the literal stays one script expression
// whatever the text holds, and reads back as the same value.
TEST(HostScript, StartUpFactsWithAnyTextStayALiteralThatReadsBackTheSame) {
  const std::string text = std::string("a\0b\r\n\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xA6</script><!--*/\"\\'`${x}", 39);
  const Json facts = {{"launchFile", true}, {"launchRecord", {{"text", text}}}};
  AppBuilder builder;
  builder.on_page_facts([&](const App&, const WindowRef&) { return facts; });
  const auto app = builder.build({}, std::make_unique<FakePlatform>(std::make_shared<FakePlatform::Log>()));
  const std::string script = host_script_for(*app, "main");
  const std::string marker = "const init = ";
  const auto start = script.find(marker) + marker.size();
  const auto end = script.find(";\n", start);
  const std::string literal = script.substr(start, end - start);
  for (const std::string raw : {std::string(1, '\0'), std::string("\r"), std::string("\n"), std::string("\xE2\x80\xA8"), std::string("\xE2\x80\xA9")}) {
    EXPECT_EQ(literal.find(raw), std::string::npos) << ::testing::PrintToString(raw);
  }
  EXPECT_NE(literal.find("\xE2\x80\xA6"), std::string::npos);  // other characters stay as they are
  EXPECT_EQ(Json::parse(literal)["startup"], facts);
}

}  // namespace
}  // namespace norvane

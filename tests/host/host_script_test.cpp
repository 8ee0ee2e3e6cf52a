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

}  // namespace
}  // namespace norvane

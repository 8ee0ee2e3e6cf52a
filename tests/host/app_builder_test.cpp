// Building the application: a plug-in that cannot be set up stops the start with its cause.
#include "fake_platform.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <stdexcept>

namespace norvane {
namespace {

TEST(AppBuilder, APlugInThatCannotBeSetUpIsAStartUpFaultWithItsCause) {
  class Broken : public Plugin {
   public:
    std::string name() const override { return "broken"; }
    void setup(App&) override { throw std::runtime_error("no runtime folder"); }
  };
  const auto build = [] {
    AppBuilder builder;
    builder.plugin(std::make_unique<Broken>());
    builder.build(AppContext{}, std::make_unique<testing::FakePlatform>(std::make_shared<testing::FakePlatform::Log>()));
  };
  // Not std::terminate: the fault's text says what failed, and the status is not 0.
  EXPECT_EXIT(build(), [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
              "running the application failed: broken: no runtime folder");
}

}  // namespace
}  // namespace norvane

// The Windows test program. Run with "--later-launch ID ARGS..." it plays a later
// launch of the program for the single-instance tests, and with "--fail-fast" a
// fault, instead of running the tests.
#include "fake_platform.hpp"
#include "framework/fault.hpp"
#include "framework/single_instance.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int play_later_launch(const char* identifier) {
  using namespace norvane;
  AppContext context;
  context.config.identifier = identifier;
  AppBuilder builder;
  builder.plugin(make_single_instance_plugin([](App&, const auto&, const auto&) {}));
  // Ends the process in the guard's set-up when an instance runs.
  auto log = std::make_shared<norvane::testing::FakePlatform::Log>();
  builder.build(std::move(context), std::make_unique<norvane::testing::FakePlatform>(log));
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--later-launch") == 0) return play_later_launch(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--fail-fast") == 0) norvane::fail_fast("a fault, on purpose");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

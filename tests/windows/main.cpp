// The Windows test program. Run with "--hand-over ID ARGS..." it plays a later launch
// of the program for the single-instance tests, and with "--fail-fast" a fault,
// instead of running the tests.
#include "framework/win32/instance_guard.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/fault.hpp"
#include "framework/single_instance.hpp"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--hand-over") == 0) {
    using namespace norvane;
    if (win32::claim_instance(argv[2])) return 3;  // nobody runs: nothing to hand over to
    const bool handed = win32::hand_over(argv[2], {command_line_arguments(), win32::current_directory()},
                                         std::chrono::seconds(10));
    return handed ? 0 : 4;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--fail-fast") == 0) norvane::fail_fast("a fault, on purpose");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

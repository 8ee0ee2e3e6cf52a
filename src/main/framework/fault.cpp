/*
 * Runs the start-up body and turns any escaping exception into fail_fast, prefixing its text.
 */
#include "framework/fault.hpp"

#include <exception>

namespace norvane {

void run_start_up_body(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    fail_fast(std::string("start-up failed: ") + e.what());
  } catch (...) {
    fail_fast("start-up failed");
  }
}

}  // namespace norvane

// The fixture of the tests that send the application page messages as the injected API does.
#pragma once

#include "app/context/app_context.hpp"
#include "fake_platform.hpp"

#include <gtest/gtest.h>

namespace norvane::testing {

inline AppContext context_with_grants() {
  AppContext c;
  c.permissions = resolved_grants();
  return c;
}

// An application with the program's grants and one command of its own ("known"), and a
// way to send it what a page posts.
struct PageMessageTest : ::testing::Test {
  std::shared_ptr<FakePlatform::Log> log = std::make_shared<FakePlatform::Log>();
  std::unique_ptr<App> app = make_test_app(
      log,
      [](Invocation& inv) {
        if (inv.name() != "known") return false;
        inv.answer(Answer::value_of("ran"));
        return true;
      },
      context_with_grants());

  Answer send(const Json& message, bool own_origin = true, const std::string& window = "main") {
    Answer result{false, Json("no answer")};
    app->page_message(WindowRef{window}, own_origin, to_json_text(message), [&](Answer a) { result = std::move(a); });
    return result;
  }
  Json message(const std::string& cmd, Json args = Json::object()) {
    return {{"token", app->page_token()}, {"cmd", cmd}, {"args", std::move(args)}};
  }
};

}  // namespace norvane::testing

// A platform without a desktop: windows are labels, events and titles are recorded.
#pragma once

#include "framework/application.hpp"
#include "framework/platform.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace norvane::testing {

struct DeliveredEvent {
  std::string label, name, payload_json;  // the payload's JSON with its long texts written in
  std::size_t texts_beside = 0;  // how many long texts travelled beside that JSON
};

class FakePlatform : public Platform {
 public:
  struct Log {
    std::vector<std::string> windows;
    std::vector<std::string> focused;
    std::vector<std::string> destroyed;
    std::vector<std::pair<std::string, std::string>> titles;
    std::vector<DeliveredEvent> events;
    std::vector<WindowSpec> created;
    std::deque<std::function<void()>> posted;
    std::vector<std::pair<unsigned, std::function<void()>>> delayed;
    // Where background tasks run: on the program's worker threads, at once on the
    // calling thread, or held here until the test runs them (run_held_task).
    enum class Background { Workers, AtOnce, Held } background = Background::Workers;
    std::deque<std::function<void()>> held_tasks;
    std::string fail_create;  // when set, create_window fails with this text
    std::size_t creates_before_failure = 0;  // with fail_create: this many still succeed first
  };

  explicit FakePlatform(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  void bind(App& app) override { app_ = &app; }
  Result<Unit> create_window(const WindowSpec& spec) override {
    if (!log_->fail_create.empty()) {
      if (log_->creates_before_failure == 0) return Failure{log_->fail_create};
      --log_->creates_before_failure;
    }
    log_->created.push_back(spec);
    log_->windows.push_back(spec.label);
    return Unit{};
  }
  std::vector<std::string> window_labels() const override { return log_->windows; }
  bool focus_window(const std::string& label) override {
    log_->focused.push_back(label);
    return true;
  }
  bool destroy_window(const std::string& label) override {
    auto& w = log_->windows;
    const auto it = std::find(w.begin(), w.end(), label);
    if (it == w.end()) return false;
    w.erase(it);
    log_->destroyed.push_back(label);
    app_->window_destroyed(WindowRef{label});
    return true;
  }
  bool set_title(const std::string& label, const std::string& title) override {
    log_->titles.emplace_back(label, title);
    return true;
  }
  bool deliver_event(const std::string& label, const std::string& name, const std::string& payload_json,
                     const std::shared_ptr<const LongTexts>& texts) override {
    log_->events.push_back({label, name, json_text_with_texts(payload_json, *texts), texts->size()});
    return true;
  }
  void post_to_main(std::function<void()> task) override { log_->posted.push_back(std::move(task)); }
  void post_delayed(unsigned delay_ms, std::function<void()> task) override {
    log_->delayed.emplace_back(delay_ms, std::move(task));
  }
  void run_in_background(TaskPool& pool, std::function<void()> task) override {
    switch (log_->background) {
      case Log::Background::Workers: pool.spawn(std::move(task)); break;
      case Log::Background::AtOnce: task(); break;
      case Log::Background::Held: log_->held_tasks.push_back(std::move(task)); break;
    }
  }
  void run() override {}
  void quit() override { quit_ = true; }

  bool quit_ = false;

 private:
  std::shared_ptr<Log> log_;
  App* app_ = nullptr;
};

// Runs the oldest held background task; false when none is waiting.
inline bool run_held_task(FakePlatform::Log& log) {
  if (log.held_tasks.empty()) return false;
  auto task = std::move(log.held_tasks.front());
  log.held_tasks.pop_front();
  task();
  return true;
}

// An application on the fake platform with the given command handler.
inline std::unique_ptr<App> make_test_app(std::shared_ptr<FakePlatform::Log> log,
                                          CommandHandler handler = {}, AppContext context = {}) {
  AppBuilder builder;
  if (handler) builder.invoke_handler(std::move(handler));
  return builder.build(std::move(context), std::make_unique<FakePlatform>(std::move(log)));
}

// Sends a command the way the program's own page does (the token first); `answer` gets its
// answer, now or later.
template <typename OnAnswer>
void send_command(App& app, const std::string& window, const std::string& command, const Json& args,
                  OnAnswer answer) {
  const Json message = {{"token", app.page_token()}, {"cmd", command}, {"args", args}};
  app.page_message(WindowRef{window}, true, to_json_text(message), [answer = std::move(answer)](Answer a) mutable {
    // An answer written as JSON text or with texts beside is read back whole, so that tests
    // compare values alike.
    if (!a.value_text.empty() || !a.long_texts.empty()) a.value = Json::parse(answer_value_text(Answer(a)));
    answer(std::move(a));
  });
}

// Calls a command the way the program's own page does when long texts travel beside the
// arguments' JSON, and returns its answer (read back whole as above).
inline Answer call_command_with_texts(App& app, const std::string& window, const std::string& command,
                                      Payload args) {
  Json message = {{"token", app.page_token()}, {"cmd", command}, {"args", std::move(args.json)}};
  std::vector<std::string> texts;
  message["longTexts"] = Json::array();
  for (LongText& t : args.texts) {
    message["longTexts"].push_back(t.places);
    texts.push_back(std::move(t.text));
  }
  Answer result{false, Json("no answer")};
  app.page_message(WindowRef{window}, true, to_json_text(message), [&](Answer a) {
    if (!a.value_text.empty() || !a.long_texts.empty()) a.value = Json::parse(answer_value_text(Answer(a)));
    result = std::move(a);
  }, std::move(texts));
  return result;
}

// Calls a command the way the program's own page does and returns its answer.
inline Answer call_command(App& app, const std::string& window, const std::string& command,
                           const Json& args = Json::object()) {
  Answer result{false, Json("no answer")};
  send_command(app, window, command, args, [&](Answer a) { result = std::move(a); });
  return result;
}

}  // namespace norvane::testing

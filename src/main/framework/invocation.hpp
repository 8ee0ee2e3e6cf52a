// One page command as the command handler receives it, the readers of its
// arguments and the ways to answer it.
#pragma once

#include "framework/json.hpp"
#include "framework/long_texts.hpp"
#include "framework/result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

class App;

// A window is known by its label ("main", "win-1", ...).
struct WindowRef {
  std::string label;
};

// What settles the page's promise: a JSON value, or a rejection whose value is a text.
// Long texts of the value travel beside it (see long_texts.hpp).
struct Answer {
  bool ok;
  Json value;
  // When not empty: the value, already written as JSON text (`value` is then unused).
  // A large answer is written once where it is made, off the main thread.
  std::string value_text = {};
  LongTexts long_texts = {};
  static Answer value_of(Json v) { return {true, std::move(v), {}}; }
  static Answer value_with_texts(Payload p) { return {true, std::move(p.json), {}, std::move(p.texts)}; }
  static Answer written_value(std::string json_text, LongTexts long_texts = {}) {
    return {true, Json(), std::move(json_text), std::move(long_texts)};
  }
  static Answer rejection(std::string text) { return {false, Json(std::move(text)), {}}; }
};

// The answer's value as one JSON text, its long texts written into their places.
std::string answer_value_text(Answer&& answer);

// The answer as a page takes it apart: `{"ok":true,"value":…}` or `{"ok":false,"error":…}`,
// and when long texts travel beside, `"longTexts"` naming the places in the value that
// each fills; the texts are moved to `beside`.
std::string answer_envelope(Answer&& answer, LongTexts& beside);

using AnswerSink = std::function<void(Answer)>;

class Invocation {
 public:
  Invocation(std::string name, Json args, WindowRef window, App& app, AnswerSink sink,
             bool bytes_payload = false, LongTexts arg_texts = {});
  Invocation(Invocation&&) noexcept = default;
  Invocation& operator=(Invocation&&) noexcept = default;
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;
  ~Invocation();

  const std::string& name() const { return name_; }
  const Json& args() const { return args_; }
  Json& args() { return args_; }
  // The arguments' long texts, beside `args()` (which holds null in their places).
  LongTexts& arg_texts() { return arg_texts_; }
  const LongTexts& arg_texts() const { return arg_texts_; }
  const WindowRef& window() const { return window_; }
  App& app() const { return *app_; }
  bool bytes_payload() const { return bytes_payload_; }
  bool answered() const;

  // Settles the page's call. A second answer is a programming fault: it is reported
  // on standard error (and stops a debug build) but never ends a user's session.
  void answer(Answer answer);

 private:
  struct Channel;
  std::string name_;
  Json args_;
  LongTexts arg_texts_;
  WindowRef window_;
  App* app_;
  bool bytes_payload_;
  std::shared_ptr<Channel> channel_;
};

// Thrown by the argument readers; the command handler answers it as a rejection.
class CommandArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string command_arg_string(const Invocation& inv, std::string_view key);
// As command_arg_string, but moves the text out of the arguments (a second read of
// the key gives the empty text): for a document's text, read once and possibly large.
std::string take_command_arg_string(Invocation& inv, std::string_view key);
std::optional<std::string> command_arg_optional_string(const Invocation& inv, std::string_view key);
bool command_arg_bool(const Invocation& inv, std::string_view key);
// False when the key is absent or null.
bool command_arg_optional_bool(const Invocation& inv, std::string_view key);
// A list argument with its long texts, moved out of the arguments: for documents the host
// hands on without looking into their texts (take_elements splits it).
Payload take_command_arg_list(Invocation& inv, std::string_view key);
// Any argument with its long texts, moved out; null when absent. Never rejects.
Payload take_command_arg_payload(Invocation& inv, std::string_view key);
WindowRef command_arg_window(const Invocation& inv);
App& command_arg_app(const Invocation& inv);

void answer_command(Invocation& inv, Answer answer);
void answer_unit_or_error(Invocation& inv, const Result<Unit>& result);
void answer_text_or_error(Invocation& inv, const Result<std::string>& result);

}  // namespace norvane

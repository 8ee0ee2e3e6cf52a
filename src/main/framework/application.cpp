#include "framework/application.hpp"

#include "framework/fault.hpp"
#include "framework/page_message.hpp"
#include "framework/permissions.hpp"
#include "framework/utf8.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace norvane {
namespace {

// A window title is one line in a title bar; a huge one makes the X server refuse
// the property (BadLength), which ends the program.
constexpr std::size_t kMaxTitleCharacters = 1000;

// A per-process secret that only the script injected into each page's top frame
// knows; messages without it (from sub-frames, say) are refused.
std::string make_page_token() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token.push_back(hex[rd() % 16]);
  return token;
}

// The member `key` of an argument object, or null: a page may send anything.
Json member(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it != args.end() ? *it : Json();
}

// A text member, or the empty text; a long one may have travelled beside the JSON.
std::string text_or(const Invocation& inv, const char* key) {
  try {
    return command_arg_optional_string(inv, key).value_or(std::string());
  } catch (const CommandArgError&) {
    return std::string();
  }
}

// An integer member, or none (a string or a fraction counts as none, never as a fault).
std::optional<long long> integer_or(const Json& args, const char* key) {
  const Json value = member(args, key);
  if (!value.is_number_integer()) return std::nullopt;
  return value.get<long long>();
}

}  // namespace

void hold_close_request(WindowEvent& event) { event.held_ = true; }

App::App(AppContext context, std::unique_ptr<Platform> platform, Hooks hooks)
    : context_(std::move(context)),
      platform_(std::move(platform)),
      hooks_(std::move(hooks)),
      page_token_(make_page_token()),
      main_thread_(std::this_thread::get_id()) {
  platform_->bind(*this);
}

App::~App() = default;

void App::on_main(std::function<void()> task) {
  if (on_main_thread()) {
    task();
  } else {
    platform_->post_to_main(std::move(task));
  }
}

void App::run() {
  platform_->post_to_main([this] {
    for (const WindowSpec& spec : context_.config.windows) {
      const auto created = platform_->create_window(spec);
      if (!created.ok()) fail_fast("failed to open window " + spec.label + ": " + created.error());
    }
  });
  platform_->run();
  for (auto& plugin : plugins_) plugin->shutdown();
  std::fflush(nullptr);
  // Ends without static destructors or joins: the single-instance listener is a detached
  // thread blocked in accept(), and a worker may still be inside a command (a slow read);
  // destroying the objects they use under them would be a crash at exit. This can become
  // a plain return once every thread the program starts can be woken and joined here.
  std::_Exit(0);
}

void App::page_message(const WindowRef& window, bool own_origin, const std::string& message_json,
                       AnswerSink sink, std::vector<std::string> long_texts) {
  // Answers may come from a worker thread; the page is only ever answered on the main thread.
  AnswerSink on_main_sink = [this, sink = std::move(sink)](Answer answer) {
    on_main([sink, answer = std::move(answer)]() mutable { sink(std::move(answer)); });
  };
  auto read = read_page_message(message_json, own_origin, page_token_, std::move(long_texts));
  if (!read.ok()) {
    on_main_sink(Answer::rejection(read.error()));
    return;
  }
  const std::string command = read.value().command;
  const bool trusted = read.value().trusted;

  Invocation inv(command, std::move(read.value().args), window, *this, std::move(on_main_sink), false,
                 std::move(read.value().texts));
  const std::string denied =
      check_permission(context_.permissions, command, Caller{window.label, trusted});
  if (!denied.empty()) {
    inv.answer(Answer::rejection(denied));
    return;
  }
  if (command.rfind("plugin:", 0) == 0) {
    dispatch_builtin(window, command, inv);
    return;
  }
  bool taken = false;
  if (hooks_.command_handler) {
    // The one place where an argument that cannot be read becomes the call's answer.
    try {
      taken = hooks_.command_handler(inv);
    } catch (const CommandArgError& e) {
      if (!inv.answered()) inv.answer(Answer::rejection(e.what()));
      return;
    }
  }
  if (!taken && !inv.answered()) inv.answer(Answer::rejection("Command " + command + " not found"));
}

void App::dispatch_builtin(const WindowRef& window, const std::string& command, Invocation& inv) {
  const Json& args = inv.args();
  if (command == "plugin:event|listen") {
    // The page names its handler's id itself, so it can file the handler before any
    // event for it arrives.
    const auto handler = integer_or(args, "handler");
    const long long id = handler ? *handler : next_listener_id_++;
    const std::string event = text_or(inv, "event");
    listeners_[window.label][event].insert(id);
    inv.answer(Answer::value_of(id));
    for (auto& hook : hooks_.listens) hook(*this, window, event);
  } else if (command == "plugin:event|unlisten") {
    auto& names = listeners_[window.label];
    const auto it = names.find(text_or(inv, "event"));
    if (it != names.end()) it->second.erase(integer_or(args, "eventId").value_or(0));
    inv.answer(Answer::value_of(nullptr));
  } else if (command == "plugin:event|emit") {
    const std::string event = text_or(inv, "event");
    emit_event(std::nullopt, event, take_command_arg_payload(inv, "payload"));
    inv.answer(Answer::value_of(nullptr));
  } else if (command == "plugin:event|emit_to") {
    const std::string target = text_or(inv, "target");
    const std::string event = text_or(inv, "event");
    emit_event(target, event, take_command_arg_payload(inv, "payload"));
    inv.answer(Answer::value_of(nullptr));
  } else if (command == "plugin:window|set_title") {
    platform_->set_title(window.label, std::string(utf8::first_characters(text_or(inv, "title"), kMaxTitleCharacters)));
    inv.answer(Answer::value_of(nullptr));
  } else {
    inv.answer(Answer::rejection("Command " + command + " not found"));
  }
}

void App::page_load(const WindowRef& window, PageLoadStage stage) {
  // A new page registers its listeners afresh.
  if (stage == PageLoadStage::Started) listeners_.erase(window.label);
  if (hooks_.page_load) hooks_.page_load(*this, window, stage);
}

Json App::page_facts(const WindowRef& window) const {
  Json facts = hooks_.page_facts ? hooks_.page_facts(*this, window) : Json::object();
  return facts.is_object() ? facts : Json::object();
}

bool App::close_requested(const WindowRef& window) {
  WindowEvent event(WindowEvent::Kind::CloseRequested);
  for (auto& hook : hooks_.window_events) hook(*this, window, event);
  return !event.close_held();
}

void App::window_destroyed(const WindowRef& window) {
  listeners_.erase(window.label);
  WindowEvent event(WindowEvent::Kind::Destroyed);
  for (auto& hook : hooks_.window_events) hook(*this, window, event);
  if (platform_->window_labels().empty()) platform_->quit();
}

void App::native_drag_drop(const WindowRef& window, const Json& payload) {
  emit_event(window.label, kNativeDragDropEvent, Payload{payload, {}});
}

bool App::emit_event(const std::optional<std::string>& target_label, const std::string& name, Payload payload) {
  if (!on_main_thread()) {
    platform_->post_to_main([this, target_label, name, payload = std::move(payload)]() mutable {
      emit_event(target_label, name, std::move(payload));
    });
    return true;
  }
  const std::string payload_json = to_json_text(payload.json);
  const auto texts = std::make_shared<const LongTexts>(std::move(payload.texts));
  bool delivered = false;
  for (const auto& [label, names] : listeners_) {
    if (target_label && *target_label != label) continue;
    const auto it = names.find(name);
    if (it == names.end() || it->second.empty()) continue;
    delivered = platform_->deliver_event(label, name, payload_json, texts) || delivered;
  }
  return delivered;
}

bool App::page_listens(const std::string& label, const std::string& name) const {
  const auto window = listeners_.find(label);
  if (window == listeners_.end()) return false;
  const auto it = window->second.find(name);
  return it != window->second.end() && !it->second.empty();
}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::on_page_load(PageLoadHook hook) {
  hooks_.page_load = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::on_listen(ListenHook hook) {
  hooks_.listens.push_back(std::move(hook));
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
  hooks_.command_handler = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHook hook) {
  hooks_.window_events.push_back(std::move(hook));
  return *this;
}

AppBuilder& AppBuilder::on_page_facts(PageFactsHook hook) {
  hooks_.page_facts = std::move(hook);
  return *this;
}

std::unique_ptr<App> AppBuilder::build(AppContext context, std::unique_ptr<Platform> platform) {
  auto app = std::make_unique<App>(std::move(context), std::move(platform), std::move(hooks_));
  for (auto& plugin : plugins_) {
    // A plug-in that cannot be set up is a start-up fault with its cause, not an
    // exception escaping main.
    try {
      plugin->setup(*app);
    } catch (const std::exception& e) {
      fail_fast("running the application failed: " + plugin->name() + ": " + e.what());
    } catch (...) {
      fail_fast("running the application failed: " + plugin->name());
    }
    app->plugins_.push_back(std::move(plugin));
  }
  plugins_.clear();
  return app;
}

bool broadcast_event(App& app, const std::string& name, const Json& payload) {
  return app.emit_event(std::nullopt, name, Payload{payload, {}});
}

bool emit_event_to(App& app, const std::string& label, const std::string& name, const Json& payload) {
  return app.emit_event(label, name, Payload{payload, {}});
}

bool emit_payload_to(App& app, const std::string& label, const std::string& name, Payload payload) {
  return app.emit_event(label, name, std::move(payload));
}

bool page_listens(const App& app, const std::string& label, const std::string& name) {
  return app.page_listens(label, name);
}

std::optional<WindowRef> window_by_label(App& app, const std::string& label) {
  for (const auto& l : app.platform().window_labels()) {
    if (l == label) return WindowRef{l};
  }
  return std::nullopt;
}

std::vector<std::string> window_labels(App& app) { return app.platform().window_labels(); }

Result<WindowRef> create_window(App& app, const WindowSpec& spec) {
  auto created = app.platform().create_window(spec);
  if (!created.ok()) return Failure{created.error()};
  return WindowRef{spec.label};
}

void set_focus(App& app, const WindowRef& window) { app.platform().focus_window(window.label); }

void destroy_window(App& app, const WindowRef& window) { app.platform().destroy_window(window.label); }

std::string version_text(const App& app) { return app.context().package.version.text(); }

void spawn_task(App& app, std::function<void()> task) {
  app.platform().run_in_background(app.tasks(), std::move(task));
}

void run_after(App& app, unsigned delay_ms, std::function<void()> task) {
  app.platform().post_delayed(delay_ms, std::move(task));
}

void end_program(App& app) {
  app.on_main([&app] { app.platform().quit(); });
}

}  // namespace norvane

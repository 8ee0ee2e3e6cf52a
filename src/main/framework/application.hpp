// The application: hooks, the command handler, plug-ins and the operations that
// the program's own code calls. Platform-neutral; the desktop comes in through Platform.
#pragma once

#include "framework/context.hpp"
#include "framework/invocation.hpp"
#include "framework/platform.hpp"
#include "framework/tasks.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace norvane {

enum class PageLoadStage { Started, Finished };

class WindowEvent {
 public:
  enum class Kind { CloseRequested, Destroyed, Focused, Other };
  explicit WindowEvent(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  bool close_held() const { return held_; }

 private:
  friend void hold_close_request(WindowEvent& event);
  Kind kind_;
  bool held_ = false;
};

// Keeps the window open after a close request.
void hold_close_request(WindowEvent& event);

using PageLoadHook = std::function<void(App&, const WindowRef&, PageLoadStage)>;
using WindowEventHook = std::function<void(App&, const WindowRef&, WindowEvent&)>;
// Called after a window's page has registered a listener for the named event.
using ListenHook = std::function<void(App&, const WindowRef&, const std::string& event)>;
// Facts a window's page needs while its scripts start, before any message could ask:
// a JSON object that the injected script offers the page as `hostApi.startup`. For the
// first window it is asked on a worker thread while the desktop starts, before that window
// exists: it must not touch the desktop, nor state that the main thread changes meanwhile.
using PageFactsHook = std::function<Json(const App&, const WindowRef&)>;
// Answers true when it took the invocation over (and answers it, now or later);
// false for a name it does not know, leaving the invocation unanswered.
using CommandHandler = std::function<bool(Invocation&)>;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual void setup(App& app) = 0;
  // Called once when the event loop has ended, before the process exits.
  virtual void shutdown() {}
};

// Desktop services that commands use; each sits behind an interface so that tests
// can substitute a recording fake. Defined by the command families that use them.
class DialogService;
class ClipboardService;
class ShellService;
class EditorWindowPages;
class WindowGatherings;
class UpdateRuntime;
struct Services {
  std::shared_ptr<DialogService> dialogs;
  std::shared_ptr<ClipboardService> clipboard;
  std::shared_ptr<ShellService> shell;
  // The program's record of its windows' pages and of the gatherings under way.
  std::shared_ptr<EditorWindowPages> window_pages;
  std::shared_ptr<WindowGatherings> gatherings;
  std::shared_ptr<UpdateRuntime> updates;
  // The file commands' reads and writes, one after another in the order asked.
  std::shared_ptr<TaskLane> file_lane;
};

class App {
 public:
  struct Hooks {
    PageLoadHook page_load;
    CommandHandler command_handler;
    std::vector<WindowEventHook> window_events;
    std::vector<ListenHook> listens;
    PageFactsHook page_facts;
  };

  App(AppContext context, std::unique_ptr<Platform> platform, Hooks hooks);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppContext& context() const { return context_; }
  Platform& platform() { return *platform_; }
  Services& services() { return services_; }
  TaskPool& tasks() { return tasks_; }
  const std::string& page_token() const { return page_token_; }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  // Runs `task` on the main thread: at once when already there.
  void on_main(std::function<void()> task);

  // Opens the configured windows and runs the event loop until the last window is gone.
  [[noreturn]] void run();

  // --- reported by the platform, on the main thread ---
  // A message from a page. `own_origin`: the sending view shows the program's own page.
  // `long_texts`: the texts the page sent beside the message's JSON (see read_page_message).
  void page_message(const WindowRef& window, bool own_origin, const std::string& message_json,
                    AnswerSink sink, std::vector<std::string> long_texts = {});
  void page_load(const WindowRef& window, PageLoadStage stage);
  // The start-up facts for a window's page (an object, empty without a hook).
  Json page_facts(const WindowRef& window) const;
  // Returns true when the close request may go on (no hook held it).
  bool close_requested(const WindowRef& window);
  void window_destroyed(const WindowRef& window);
  // A native drag-and-drop notification for one window's page.
  void native_drag_drop(const WindowRef& window, const Json& payload);

  // --- events to pages ---
  bool emit_event(const std::optional<std::string>& target_label, const std::string& name, Payload payload);
  // True when the window's current page has a listener for the event.
  bool page_listens(const std::string& label, const std::string& name) const;

 private:
  void dispatch_builtin(const WindowRef& window, const std::string& command, Invocation& inv);

  friend class AppBuilder;
  AppContext context_;
  std::unique_ptr<Platform> platform_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  Hooks hooks_;
  Services services_;
  TaskPool tasks_;
  std::string page_token_;
  std::thread::id main_thread_;
  // Event names each window's page listens for, with the listener ids.
  std::map<std::string, std::map<std::string, std::set<long long>>> listeners_;
  long long next_listener_id_ = 1;
};

class AppBuilder {
 public:
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& on_page_load(PageLoadHook hook);
  AppBuilder& invoke_handler(CommandHandler handler);
  AppBuilder& on_window_event(WindowEventHook hook);
  AppBuilder& on_listen(ListenHook hook);
  AppBuilder& on_page_facts(PageFactsHook hook);
  // Builds the application and sets every plug-in up in registration order.
  std::unique_ptr<App> build(AppContext context,
                             std::unique_ptr<Platform> platform = make_desktop_platform());

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  App::Hooks hooks_;
};

// The internal event that carries native drag-and-drop notifications to one page.
inline constexpr const char* kNativeDragDropEvent = "host://drag-drop";

// --- operations for the program's own code ---
bool broadcast_event(App& app, const std::string& name, const Json& payload);
bool emit_event_to(App& app, const std::string& label, const std::string& name, const Json& payload);
// An event whose payload carries long texts beside its JSON (documents moved between windows).
bool emit_payload_to(App& app, const std::string& label, const std::string& name, Payload payload);
// True when the window's current page has a listener for the event, so it would hear it now.
bool page_listens(const App& app, const std::string& label, const std::string& name);
std::optional<WindowRef> window_by_label(App& app, const std::string& label);
std::vector<std::string> window_labels(App& app);
Result<WindowRef> create_window(App& app, const WindowSpec& spec);
void set_focus(App& app, const WindowRef& window);
void destroy_window(App& app, const WindowRef& window);
std::string version_text(const App& app);
void spawn_task(App& app, std::function<void()> task);
// Runs `task` on the main thread once `delay_ms` milliseconds have passed.
void run_after(App& app, unsigned delay_ms, std::function<void()> task);
// Ends the event loop from any thread; the process then exits with status 0.
void end_program(App& app);

}  // namespace norvane

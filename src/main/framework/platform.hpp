// The services the framework needs from a desktop platform: windows holding one
// web view each, delivery of events to pages, and the main thread's event loop.
// The GTK layer in gtk/ is the only implementation today; tests use a fake.
#pragma once

#include "framework/context.hpp"
#include "framework/long_texts.hpp"
#include "framework/result.hpp"
#include "framework/tasks.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvane {

class App;

class Platform {
 public:
  virtual ~Platform() = default;

  // Called once, before the loop runs; the platform reports page messages, loads and
  // window events to `app` from then on.
  virtual void bind(App& app) = 0;

  virtual Result<Unit> create_window(const WindowSpec& spec) = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  virtual bool focus_window(const std::string& label) = 0;
  // Removes the window without a close request. Safe to call from the window's own
  // command: the destruction waits until the current callback has returned.
  virtual bool destroy_window(const std::string& label) = 0;
  virtual bool set_title(const std::string& label, const std::string& title) = 0;
  // Hands an event to the page of one window; `payload_json` is JSON text, and `texts`
  // its long texts (long_texts.hpp), which a platform carries beside it or writes into it.
  virtual bool deliver_event(const std::string& label, const std::string& name, const std::string& payload_json,
                             const std::shared_ptr<const LongTexts>& texts) = 0;

  // Runs `task` on the main thread soon; callable from any thread.
  virtual void post_to_main(std::function<void()> task) = 0;
  // Runs `task` on the main thread once `delay_ms` milliseconds have passed.
  virtual void post_delayed(unsigned delay_ms, std::function<void()> task) = 0;
  // Runs `task` off the main thread, on the program's worker threads `pool`; callable
  // from any thread. A test platform may run it where the test can watch it.
  virtual void run_in_background(TaskPool& pool, std::function<void()> task) { pool.spawn(std::move(task)); }
  // Runs the event loop on the calling thread until `quit`.
  virtual void run() = 0;
  virtual void quit() = 0;
};

// The platform of the desktop this program was built for.
std::unique_ptr<Platform> make_desktop_platform();

}  // namespace norvane

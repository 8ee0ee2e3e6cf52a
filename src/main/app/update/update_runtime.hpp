// What the two update commands share within one run of the program: the updater's
// options, the step that starts the installer and ends the program, and the mark
// that lets only one check or installation run at a time.
#pragma once

#include "app/update/updater.hpp"
#include "framework/application.hpp"

#include <atomic>
#include <functional>
#include <memory>

namespace norvane {

class UpdateRuntime {
 public:
  UpdaterOptions options;
  // Starts the verified installer; tests replace it with a recording fake.
  std::function<Result<Unit>(const std::string& bytes)> start_installer;
  // Ends the program once the installer runs.
  std::function<void(App&)> end_program;

  // False when an update is already under way; otherwise marks one until release().
  bool try_begin() { return !busy_.exchange(true); }
  void release() { busy_ = false; }

 private:
  std::atomic<bool> busy_{false};
};

// The runtime of the real program: the installer started with "--passive".
std::shared_ptr<UpdateRuntime> make_update_runtime(UpdaterOptions options);

// The application's runtime, made with default options when none was set up.
UpdateRuntime& update_runtime(App& app);

}  // namespace norvane

#include "app/update/update_runtime.hpp"

#include "framework/installer.hpp"

#include <mutex>

namespace norvane {

std::shared_ptr<UpdateRuntime> make_update_runtime(UpdaterOptions options) {
  auto runtime = std::make_shared<UpdateRuntime>();
  runtime->options = std::move(options);
  // On this platform the installer is the downloaded program itself, run in its
  // passive mode: it shows its progress and asks nothing.
  runtime->start_installer = [](const std::string& bytes) {
    return start_installer(bytes, "norvane-markdown-installer", {"--passive"});
  };
  runtime->end_program = [](App& app) { norvane::end_program(app); };
  return runtime;
}

UpdateRuntime& update_runtime(App& app) {
  static std::mutex made;
  std::lock_guard lock(made);
  auto& slot = app.services().updates;
  if (!slot) slot = make_update_runtime({});
  return *slot;
}

}  // namespace norvane

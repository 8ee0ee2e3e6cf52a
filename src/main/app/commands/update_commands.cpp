#include "app/commands/update_commands.hpp"

#include "app/commands/not_available.hpp"
#include "framework/application.hpp"

#include <memory>

namespace norvane {
namespace {

// Moves the invocation into a task on the worker threads; the task reads the
// application handle itself and answers when it ends.
void run_as_task(Invocation& inv) {
  App& app = inv.app();
  auto taken = std::make_shared<Invocation>(std::move(inv));
  spawn_task(app, [taken] {
    (void)command_arg_app(*taken);
    reject_not_available(*taken);
  });
}

}  // namespace

void app_version_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  answer_command(inv, Answer::value_of(version_text(app)));
}

void check_update_command(Invocation& inv) { run_as_task(inv); }

void install_update_command(Invocation& inv) { run_as_task(inv); }

}  // namespace norvane

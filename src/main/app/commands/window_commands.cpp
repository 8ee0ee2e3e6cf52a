#include "app/commands/window_commands.hpp"

#include "app/commands/not_available.hpp"

namespace norvane {

// The arguments are read already, so that an ill-formed call is refused as it will be
// once these commands are carried out.

void open_new_window_command(Invocation& inv) {
  (void)command_arg_app(inv);
  (void)command_arg_optional_string(inv, "path");
  reject_not_available(inv);
}

void migrate_apply_command(Invocation& inv) {
  (void)command_arg_app(inv);
  (void)command_arg_string(inv, "mode");
  (void)command_arg_json_list(inv, "docs");
  (void)command_arg_string(inv, "keepLabel");
  reject_not_available(inv);
}

}  // namespace norvane

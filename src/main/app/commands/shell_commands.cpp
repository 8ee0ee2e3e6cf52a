#include "app/commands/shell_commands.hpp"

#include "app/commands/not_available.hpp"

namespace norvane {

// The arguments are read already, so that an ill-formed call is refused as it will be
// once these commands are carried out.

void reveal_in_explorer_command(Invocation& inv) {
  (void)command_arg_string(inv, "path");
  reject_not_available(inv);
}

void open_external_command(Invocation& inv) {
  (void)command_arg_string(inv, "url");
  reject_not_available(inv);
}

void message_box_command(Invocation& inv) {
  (void)command_arg_window(inv);
  (void)command_arg_string(inv, "title");
  (void)command_arg_string(inv, "message");
  (void)command_arg_optional_string(inv, "detail");
  reject_not_available(inv);
}

void force_close_command(Invocation& inv) {
  (void)command_arg_window(inv);
  reject_not_available(inv);
}

void get_window_count_command(Invocation& inv) {
  (void)command_arg_app(inv);
  reject_not_available(inv);
}

}  // namespace norvane

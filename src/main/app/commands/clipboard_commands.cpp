#include "app/commands/clipboard_commands.hpp"

#include "app/commands/not_available.hpp"

namespace norvane {

// The arguments are read already, so that an ill-formed call is refused as it will be
// once the clipboard service is in place.

void copy_file_to_clipboard_command(Invocation& inv) {
  (void)command_arg_string(inv, "path");
  reject_not_available(inv);
}

void write_clipboard_text_command(Invocation& inv) {
  (void)command_arg_string(inv, "text");
  reject_not_available(inv);
}

void read_clipboard_text_command(Invocation& inv) { reject_not_available(inv); }

}  // namespace norvane

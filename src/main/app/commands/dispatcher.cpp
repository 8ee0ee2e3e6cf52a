#include "app/commands/dispatcher.hpp"

#include "app/commands/clipboard_commands.hpp"
#include "app/commands/file_dialogs.hpp"
#include "app/commands/folders.hpp"
#include "app/commands/shell_commands.hpp"
#include "app/commands/text_files.hpp"
#include "app/commands/update_commands.hpp"
#include "app/commands/window_commands.hpp"
#include "app/windows/window_gathering.hpp"

#include <array>
#include <string_view>

namespace norvane {
namespace {

// A command reads its arguments first, in its fixed order; the first argument that
// cannot be read throws, before any part of the body has run, and the framework
// answers the call with that error.
struct Command {
  std::string_view name;
  void (*run)(Invocation&);
};

constexpr std::array<Command, 21> kCommands = {{
    {"read_dir", read_dir_command},
    {"open_dir_dialog", open_dir_dialog_command},
    {"read_text_file", read_text_file_command},
    {"write_text_file", write_text_file_command},
    {"open_file_dialog", open_file_dialog_command},
    {"save_file", save_file_command},
    {"copy_file_to_clipboard", copy_file_to_clipboard_command},
    {"write_clipboard_text", write_clipboard_text_command},
    {"read_clipboard_text", read_clipboard_text_command},
    {"reveal_in_explorer", reveal_in_explorer_command},
    {"open_external", open_external_command},
    {"message_box", message_box_command},
    {"force_close", force_close_command},
    {"get_window_count", get_window_count_command},
    {"open_new_window", open_new_window_command},
    {"migrate_apply", migrate_apply_command},
    // The host brokers the gathering of every window's documents.
    {"gather_documents", gather_documents_command},
    {"report_documents", report_documents_command},
    {"app_version", app_version_command},
    {"check_update", check_update_command},
    {"install_update", install_update_command},
}};

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;  // exact: same bytes, no case folding or trimming
  }
  return nullptr;
}

}  // namespace

bool command_dispatcher(Invocation& inv) {
  const Command* command = find_command(inv.name());
  if (command == nullptr) return false;
  command->run(inv);
  return true;
}

}  // namespace norvane

// Clipboard commands: text in and out, and a single file as a file list.
#pragma once

#include "framework/invocation.hpp"

namespace norvane {

void copy_file_to_clipboard_command(Invocation& inv);
void write_clipboard_text_command(Invocation& inv);
void read_clipboard_text_command(Invocation& inv);

}  // namespace norvane

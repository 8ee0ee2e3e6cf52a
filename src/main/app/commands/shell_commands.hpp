// Commands that act outside the page: the file manager, web links, a message box,
// closing the calling window and counting the windows.
#pragma once

#include "framework/invocation.hpp"

namespace norvane {

void reveal_in_explorer_command(Invocation& inv);
void open_external_command(Invocation& inv);
void message_box_command(Invocation& inv);
void force_close_command(Invocation& inv);
void get_window_count_command(Invocation& inv);

}  // namespace norvane

// Opening documents in new windows and moving the open documents between windows.
#pragma once

#include "framework/invocation.hpp"

namespace norvane {

void open_new_window_command(Invocation& inv);
void migrate_apply_command(Invocation& inv);

}  // namespace norvane

// The application's one command handler: picks one of the program's 19 commands
// by its exact name, reads its arguments and runs it.
#pragma once

#include "framework/invocation.hpp"

namespace norvane {

// True when the name is one of the program's commands; the invocation is then
// answered (now, or later by a dialog's answer or a background task). False, with
// the invocation left unanswered, for any other name.
bool command_dispatcher(Invocation& inv);

}  // namespace norvane

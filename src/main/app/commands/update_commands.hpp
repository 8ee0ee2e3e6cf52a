// The program's version, and checking for and installing updates. The two update
// commands run as background tasks, since they wait for the network.
#pragma once

#include "framework/invocation.hpp"

namespace norvane {

void app_version_command(Invocation& inv);
void check_update_command(Invocation& inv);
void install_update_command(Invocation& inv);

}  // namespace norvane

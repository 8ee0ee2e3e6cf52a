// The program's fixed description of itself, compiled in and built once at start-up.
#pragma once

#include "framework/context.hpp"

namespace norvane {

// Builds the application context around the embedded page files.
AppContext build_app_context(PageFiles page_files);

// The main window as the configuration describes it; further windows copy it.
WindowSpec main_window_spec();

// The operations that pages may call besides the program's own commands.
Permissions resolved_grants();

}  // namespace norvane

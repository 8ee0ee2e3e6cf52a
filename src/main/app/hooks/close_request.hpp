// Every close request is held: only the page knows whether the window has unsaved
// documents, so it is asked with "close-confirm" and closes the window itself.
#pragma once

#include "framework/application.hpp"

namespace norvane {

void close_requested_hook(App& app, const WindowRef& window, WindowEvent& event);

// A request that came before the window's page listened reaches it once it listens.
void close_listener_hook(App& app, const WindowRef& window, const std::string& event);

}  // namespace norvane

// The script every window's page gets before its own: `hostApi`, set up for one window.
#pragma once

#include "framework/application.hpp"

#include <string>

namespace norvane {

// The host script with this window's label, the page token and the page's start-up facts.
std::string host_script_for(const App& app, const std::string& label);

}  // namespace norvane

// The script every window's page gets before its own: `hostApi`, set up for one window.
#pragma once

#include "framework/application.hpp"

#include <map>
#include <string>

namespace norvane {

// The host script with this window's label, the page token, the page's start-up facts and
// the font stacks it sets on the page's root before anything is laid out (custom property to
// value: the page's stacks without the families this machine lacks, where the platform knows).
std::string host_script_for(const App& app, const std::string& label,
                            const std::map<std::string, std::string>& font_stacks = {});

}  // namespace norvane

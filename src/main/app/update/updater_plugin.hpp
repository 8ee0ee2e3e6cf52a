// The application updater, configured from the plug-in entry "updater".
#pragma once

#include "framework/application.hpp"

#include <memory>
#include <string>
#include <vector>

namespace norvane {

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string install_mode;
};

// Reads the "updater" entry; a malformed entry is a start-up fault.
UpdaterConfig parse_updater_config(const Json& entry);

std::unique_ptr<Plugin> make_updater_plugin();

}  // namespace norvane

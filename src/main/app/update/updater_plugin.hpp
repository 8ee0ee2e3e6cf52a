// The application updater, configured from the plug-in entry "updater".
#pragma once

#include "app/update/updater.hpp"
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

// `options`: how this run reaches the update server beyond the configuration.
std::unique_ptr<Plugin> make_updater_plugin(UpdaterOptions options = {});

}  // namespace norvane

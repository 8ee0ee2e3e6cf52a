// The single-instance guard: of all launches of the program only one runs; a later
// launch hands its argument list and working directory to it and ends.
#pragma once

#include "framework/application.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvane {

// Called on the running instance's main thread for every later launch, with that
// launch's arguments (program path first) and working directory, byte for byte.
using SecondInstanceCallback =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

// Set up, the plug-in either makes this process the running instance or hands the
// command line over and ends the process with status 0.
std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback);

// The process's own command line, split as the system split it, program path first.
std::vector<std::string> command_line_arguments();

}  // namespace norvane

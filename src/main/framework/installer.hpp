// Starting a downloaded installer: the one step of an update that touches the disk.
#pragma once

#include "framework/result.hpp"

#include <string>
#include <vector>

namespace norvane {

// Writes `bytes` once into a fresh folder that only the user can enter, under a
// name that cannot collide or follow a link, makes the file executable and starts
// it detached from this process with `args`. Unit once the installer runs; on a
// failure nothing is left on disk.
Result<Unit> start_installer(const std::string& bytes, const std::string& file_name,
                             const std::vector<std::string>& args);

}  // namespace norvane

// File-system questions the framework answers for the program.
#pragma once

#include <string>

namespace norvane {

// True when `path`, links followed, names an existing regular file. Folders,
// FIFOs and device nodes are not files here: reading one could block every window.
bool path_is_file(const std::string& path);

}  // namespace norvane

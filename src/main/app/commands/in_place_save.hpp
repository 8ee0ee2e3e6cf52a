// Saving into the existing file itself, for files that cannot be replaced through
// a new one (several hard links, a folder the user cannot write, another owner).
#pragma once

#include "app/commands/file_io.hpp"

#include <string>

namespace norvane {

// Overwrites the existing file at `path` with `document` without ever leaving it
// cut short: the room for the new length is reserved before any old byte is
// touched, the old bytes are kept in memory while it is written, and a write that
// fails puts them back. Anything but a regular file is simply written to.
Result<Unit> overwrite_in_place(const std::string& path, const Document& document);

}  // namespace norvane

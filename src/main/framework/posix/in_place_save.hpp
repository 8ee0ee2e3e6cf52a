// Saving into the existing file itself, for files that cannot be replaced through
// a new one (several hard links, a folder the user cannot write, another owner).
#pragma once

#include "framework/fs.hpp"

#include <cstdint>
#include <string>

namespace norvane::fs {

// Overwrites the existing file at `path` with the `length` bytes of `pieces` without
// ever leaving it cut short: the room for the new length is reserved before any old
// byte is touched, the old bytes are kept in memory while it is written, and a write that
// fails puts them back. Anything but a regular file is simply written to.
Result<Unit> overwrite_in_place(const std::string& path, std::uint64_t length, const Pieces& pieces);

}  // namespace norvane::fs

// Saving through a complete new file renamed over the old one, so that a failure
// or a kill at any moment leaves either the old file or the new one.
#pragma once

#include "framework/fs.hpp"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace norvane::fs {

// Writes the pieces into a new, flushed file beside `target` that looks like the
// old one (owner, permission bits, extended attributes, access-control lists and
// security labels) and renames it over the target. The new file has no name until
// it is complete where the file system allows that. Answers none when this road is
// closed and the caller should write in place; a failure of the write itself is
// answered, and the target is then untouched.
std::optional<Result<Unit>> replace_through_new_file(const std::string& target, const struct stat& old,
                                                     const Pieces& pieces);

}  // namespace norvane::fs

/*
 * Tells whether a path names a regular file, using the fs path kind.
 */
#include "framework/files.hpp"
#include "framework/fs.hpp"

namespace norvane {

bool path_is_file(const std::string& path) { return fs::path_kind(path) == fs::PathKind::File; }

}  // namespace norvane

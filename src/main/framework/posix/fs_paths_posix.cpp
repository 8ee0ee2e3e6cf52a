// Paths on POSIX: "/" is the only separator and a path has no root of its own
// beyond its leading separators.
#include "framework/fs.hpp"

namespace norvane::fs {

bool is_separator(char c) { return c == '/'; }
char preferred_separator() { return '/'; }
std::size_t root_length(std::string_view) { return 0; }

}  // namespace norvane::fs

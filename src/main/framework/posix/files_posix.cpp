/*
 * Tells whether a non-empty path names a regular file, following links.
 */
#include "framework/files.hpp"

#include <sys/stat.h>

namespace norvane {

bool path_is_file(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace norvane

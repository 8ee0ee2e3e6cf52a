// Whole writes to a file descriptor, for the POSIX pieces of the framework.
#pragma once

#include <cerrno>
#include <string>
#include <unistd.h>

namespace norvane::posix {

// Writes every byte, going on after interruptions; false on any failure.
inline bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace norvane::posix

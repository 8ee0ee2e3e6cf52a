/*
 * Owns a descriptor that is closed on demand or when the owner is dropped. It writes whole
 * buffers, or a series of pieces, through write or pwrite, and takes the folder part of a path.
 */
#include "framework/posix/file_descriptor.hpp"

#include <cerrno>
#include <unistd.h>

namespace norvane::fs {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

bool Fd::close() {
  const int fd = fd_;
  // Cleared first, so the destructor never closes this number again, even when this close fails.
  fd_ = -1;
  return ::close(fd) == 0;
}

Result<Unit> write_bytes_fully(int fd, std::string_view bytes, off_t* offset) {
  while (!bytes.empty()) {
    const ssize_t n = offset ? ::pwrite(fd, bytes.data(), bytes.size(), *offset)
                             : ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_failure();
    }
    // A zero-byte write would repeat forever, so it ends as a failure.
    if (n == 0) return Failure{"failed to write whole buffer"};
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (offset) *offset += n;
  }
  return Unit{};
}

Result<Unit> write_pieces(int fd, const Pieces& pieces, off_t* offset) {
  Result<Unit> result = Unit{};
  // The callback reports whether to go on; result keeps the outcome of the last piece written.
  pieces([&](std::string_view piece) {
    result = write_bytes_fully(fd, piece, offset);
    return result.ok();
  });
  return result;
}

std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // For example, "a" gives ".", "/a" gives "/", and "/a/b" gives "/a".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace norvane::fs

// An owned file descriptor and whole-buffer writes, shared by the ways a save can go.
#pragma once

#include "framework/fs.hpp"

#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace norvane::fs {

// Opening never blocks on a FIFO and never makes a terminal ours.
inline constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the close's own failure (NFS reports write errors here).
  bool close();

 private:
  int fd_;
};

// Writes all of `bytes` at the descriptor's position, or at `*offset` (advanced)
// when one is given.
Result<Unit> write_bytes_fully(int fd, std::string_view bytes, off_t* offset = nullptr);

// Writes every piece the same way.
Result<Unit> write_pieces(int fd, const Pieces& pieces, off_t* offset = nullptr);

// The folder part of `path` ("." when it has none).
std::string parent_folder(const std::string& path);

}  // namespace norvane::fs

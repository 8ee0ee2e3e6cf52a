#include "framework/posix/in_place_save.hpp"

#include "framework/posix/file_descriptor.hpp"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane::fs {
namespace {

// The old bytes, read through the descriptor that will overwrite them; none when
// the file cannot be read (opened for writing only) or changes size meanwhile.
std::optional<std::string> read_old_bytes(int fd, off_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(n);
  }
  return bytes;
}

// Asks the file system for room for `length` bytes without changing the file's
// size. Answers a failure only when the room is not there; a file system that
// cannot reserve ahead answers success and the kept copy is the only safeguard.
Result<Unit> reserve_room(int fd, std::uint64_t length) {
  if (length == 0) return Unit{};
  for (;;) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return Unit{};
    if (errno == EINTR) continue;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return last_os_failure();
    return Unit{};
  }
}

// Puts the old bytes back after a failed overwrite; best effort, since the
// failure being reported already says the save did not happen.
void restore(int fd, const std::optional<std::string>& old_bytes) {
  if (!old_bytes) return;
  off_t offset = 0;
  if (write_bytes_fully(fd, *old_bytes, &offset).ok()) {
    (void)::ftruncate(fd, static_cast<off_t>(old_bytes->size()));
    (void)::fsync(fd);
  }
}

}  // namespace

Result<Unit> overwrite_in_place(const std::string& path, std::uint64_t length, const Pieces& pieces) {
  int raw = ::open(path.c_str(), O_RDWR | kOpenFlags);
  // A file the user may write but not read is still written, without a kept copy.
  if (raw < 0 && (errno == EACCES || errno == EPERM)) raw = ::open(path.c_str(), O_WRONLY | kOpenFlags);
  Fd fd(raw);
  if (fd.get() < 0) return last_os_failure();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_os_failure();
  if (!S_ISREG(st.st_mode)) {
    // A device or FIFO has no old bytes to keep: it is simply written to.
    auto written = write_pieces(fd.get(), pieces);
    if (written.ok() && !fd.close()) return last_os_failure();
    return written;
  }

  if (auto room = reserve_room(fd.get(), length); !room.ok()) return room;
  const std::optional<std::string> old_bytes = read_old_bytes(fd.get(), st.st_size);

  off_t offset = 0;
  Result<Unit> written = write_pieces(fd.get(), pieces, &offset);
  if (written.ok() && ::ftruncate(fd.get(), static_cast<off_t>(length)) != 0) written = last_os_failure();
  if (written.ok() && ::fsync(fd.get()) != 0) written = last_os_failure();
  if (!written.ok()) {
    restore(fd.get(), old_bytes);
    return written;
  }
  if (!fd.close()) return last_os_failure();
  return Unit{};
}

}  // namespace norvane::fs

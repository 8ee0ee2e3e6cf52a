// Whole-file reading and writing on POSIX, without ever blocking on a special file or
// losing the old contents to a failed save.
#include "framework/fs.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane::fs {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the close's own failure (NFS reports write errors here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Result<Unit> write_piece(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_failure();
    }
    if (n == 0) return Failure{"failed to write whole buffer"};
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Unit{};
}

Result<Unit> write_all(int fd, const Pieces& pieces) {
  Result<Unit> result = Unit{};
  pieces([&](std::string_view piece) {
    result = write_piece(fd, piece);
    return result.ok();
  });
  return result;
}

Result<Unit> write_in_place(const std::string& path, const Pieces& document) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, 0666));
  if (fd.get() < 0) return last_os_failure();
  auto written = write_all(fd.get(), document);
  if (!written.ok()) return written;
  if (!fd.close()) return last_os_failure();
  return Unit{};
}

// A new file: nothing old can be lost, and creating it directly gives it the
// permissions the user's umask asks for. A failed write removes what it created.
Result<Unit> write_new_file(const std::string& path, const Pieces& document) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
  if (fd.get() < 0) {
    if (errno == EEXIST) return write_in_place(path, document);  // appeared meanwhile
    return last_os_failure();
  }
  auto written = write_all(fd.get(), document);
  if (written.ok() && !fd.close()) written = last_os_failure();
  if (!written.ok()) ::unlink(path.c_str());
  return written;
}

std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void sync_folder(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // best effort: the rename itself already happened
}

// Writes the document into a flushed temporary file beside `target` and renames it over
// the target. Answers none when that road is closed and the caller should write in
// place; a failure of the write itself is answered and the target stays untouched.
std::optional<Result<Unit>> replace_through_temporary(const std::string& target,
                                                      const struct stat& old,
                                                      const Pieces& document) {
  const std::string folder = parent_folder(target);
  std::string base = target.substr(target.rfind('/') + 1);
  if (base.size() > NAME_MAX - 16) base.resize(NAME_MAX - 16);
  std::string temp = (folder == "/" ? "" : folder) + "/." + base + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  const auto give_up = [&] { ::unlink(temp.c_str()); };

  // The replacement must look like the old file: owner first (a change of owner
  // clears set-id bits), then the permission bits.
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
    give_up();
    return std::nullopt;
  }
  if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
    give_up();
    return std::nullopt;
  }

  auto written = write_all(fd.get(), document);
  if (written.ok() && ::fsync(fd.get()) != 0) written = last_os_failure();
  if (written.ok() && !fd.close()) written = last_os_failure();
  if (!written.ok()) {
    give_up();
    return written;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // A sticky folder, for one, lets us create a file but not replace another's.
    give_up();
    return std::nullopt;
  }
  sync_folder(folder);
  return Result<Unit>(Unit{});
}

}  // namespace

Result<std::string> read_regular_file(const std::string& path, std::uint64_t max_bytes) {
  if (holds_nul(path)) return nul_in_path_failure();
  struct stat st {};
  // Asked before opening: opening a FIFO or a device could block or have effects.
  if (::stat(path.c_str(), &st) != 0) return last_os_failure();
  if (S_ISDIR(st.st_mode)) return Failure{os_error_text(EISDIR)};
  if (!S_ISREG(st.st_mode)) return not_regular_failure();
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return too_large_failure(max_bytes);

  Fd fd(::open(path.c_str(), O_RDONLY | kOpenFlags));
  if (fd.get() < 0) return last_os_failure();
  if (::fstat(fd.get(), &st) != 0) return last_os_failure();
  if (!S_ISREG(st.st_mode)) return not_regular_failure();  // swapped meanwhile

  std::string bytes;
  // One byte more than the size: a file that grows shows it without a second read.
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > max_bytes) return too_large_failure(max_bytes);
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, max_bytes + 1));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_failure();
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > max_bytes) return too_large_failure(max_bytes);
  bytes.resize(filled);
  return bytes;
}

Result<Unit> replace_file_contents(const std::string& path, const Pieces& document) {
  if (holds_nul(path)) return nul_in_path_failure();

  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace what the link points at and leave the link itself alone. A dangling
    // link is written through, which creates its target.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return write_in_place(path, document);
    target = resolved.get();
  }
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return write_new_file(target, document);
    return last_os_failure();
  }
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return write_in_place(target, document);

  // Replacing through a rename needs only the folder's permission; a file the user
  // may not write must keep failing exactly as writing it in place would.
  {
    Fd probe(::open(target.c_str(), O_WRONLY | kOpenFlags));
    if (probe.get() < 0) return last_os_failure();
  }
  if (auto replaced = replace_through_temporary(target, st, document)) return *replaced;
  return write_in_place(target, document);
}

}  // namespace norvane::fs

/*
 * Writes an installer's bytes into a fresh private temporary folder and starts it so that it
 * outlives this program. start_installer makes the folder with mkdtemp, creates the file
 * exclusively, writes and flushes it, then calls spawn_detached. spawn_detached forks twice and
 * learns through a close-on-exec pipe whether execv failed. On any failure before the installer
 * runs, the file and folder are removed again.
 */
#include "framework/installer.hpp"

#include "framework/posix/fd_io.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace norvane {
namespace {

// Produces text such as "what: message (os error 2)"; strerror follows the user's locale.
std::string os_error(const std::string& what, int code) {
  return what + ": " + std::strerror(code) + " (os error " + std::to_string(code) + ")";
}

// Starts `path` in a grandchild that has left our session, so the installer outlives
// this program. A pipe closed on exec tells whether the exec itself worked.
Result<Unit> spawn_detached(const std::string& path, const std::vector<std::string>& args) {
  // The parent reads this pipe. A successful exec closes the grandchild's write end through
  // O_CLOEXEC, and the middle child's end closes when it exits, so the read then sees end of file.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return Failure{os_error("cannot start the installer", errno)};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) {
    const int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return Failure{os_error("cannot start the installer", code)};
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      // Only stdin is redirected. If open returned 0, it already is stdin and must stay open.
      // stdout and stderr stay inherited.
      const int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        if (devnull > 0) ::close(devnull);
      }
      ::execv(path.c_str(), argv.data());
      // Reached only when execv failed; its errno is sent to the parent.
      const int code = errno;
      (void)!::write(report[1], &code, sizeof code);
      ::_exit(127);
    }
    if (grandchild < 0) {
      const int code = errno;
      (void)!::write(report[1], &code, sizeof code);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  // Reaps the middle child, retrying on EINTR. Only then is the read below reached.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  int code = 0;
  ssize_t n;
  while ((n = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {}
  ::close(report[0]);
  // A full int means an errno was sent. End of file (0 bytes) counts as success, and so does a
  // short read.
  if (n == static_cast<ssize_t>(sizeof code)) return Failure{os_error("cannot start the installer", code)};
  return Unit{};
}

}  // namespace

Result<Unit> start_installer(const std::string& bytes, const std::string& file_name,
                             const std::vector<std::string>& args) {
  std::error_code ec;
  // mkdtemp replaces the six X characters and creates the folder with mode 0700. The fixed /tmp
  // path is used when no temp directory can be found.
  std::string folder = (std::filesystem::temp_directory_path(ec) / "norvane-update-XXXXXX").string();
  if (ec) folder = "/tmp/norvane-update-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return Failure{os_error("cannot create a temporary folder", errno)};
  const std::string path = folder + "/" + file_name;
  const auto discard = [&] {
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
  };

  // O_EXCL and O_NOFOLLOW refuse any file or link already at the path. Mode 0700 lets the file be
  // executed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    const int code = errno;
    discard();
    return Failure{os_error("cannot write the installer", code)};
  }
  const bool written = posix::write_all(fd, bytes) && ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno.
  const int write_code = errno;
  if (::close(fd) != 0 || !written) {
    discard();
    // When the write succeeded, the failure came from close, so its errno is reported.
    return Failure{os_error("cannot write the installer", written ? errno : write_code)};
  }
  auto started = spawn_detached(path, args);
  // On success, the file and folder are left in place for the running installer.
  if (!started.ok()) discard();
  return started;
}

}  // namespace norvane

#include "framework/posix/instance_claim.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace norvane::instance {
namespace {

std::string describe_errno() { return std::strerror(errno); }

// A real folder (not a link), owned by this user, that nobody else can write into.
bool is_private_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 022) == 0;
}

// Our own folder under /tmp: created when missing, trusted only once checked, and
// set right when it is ours but too open.
std::string own_tmp_folder(const std::string& identifier, const Report& report) {
  const std::string dir = "/tmp/" + identifier + "-" + std::to_string(::geteuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
    ::chmod(dir.c_str(), 0700);
  }
  if (is_private_folder(dir)) return dir;
  report(dir + " is not a private folder of this user");
  return {};
}

// The folders that may hold the lock, best first.
std::vector<std::string> candidate_folders(const std::string& identifier, const Report& report) {
  std::vector<std::string> folders;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    if (is_private_folder(runtime)) {
      folders.push_back(runtime);
    } else {
      report(std::string("the runtime folder ") + runtime + " is missing or not private; using a folder of our own");
    }
  }
  if (std::string own = own_tmp_folder(identifier, report); !own.empty()) folders.push_back(own);
  return folders;
}

// Removes what is at `path`, whatever it is; a folder goes with its contents.
bool remove_squatter(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The lock file, opened without following a link; a link, folder or other thing
// in its place is removed and a plain file made instead.
int open_lock_file(const std::string& path, const Report& report) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) return fd;
      ::close(fd);
    } else if (errno != ELOOP && errno != EISDIR && errno != ENXIO && errno != EACCES) {
      report("cannot open " + path + ": " + describe_errno());
      return -1;
    }
    report(path + " was not a lock file of ours; replacing it");
    if (!remove_squatter(path)) {
      report("cannot remove " + path + ": " + describe_errno());
      return -1;
    }
  }
  return -1;
}

}  // namespace

Claim claim(const std::string& identifier, const Report& report) {
  for (const std::string& folder : candidate_folders(identifier, report)) {
    const int fd = open_lock_file(folder + "/" + identifier + ".lock", report);
    if (fd < 0) continue;
    Claim c;
    c.folder = folder;
    c.socket_path = folder + "/" + identifier + ".sock";
    c.lock_fd = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      c.role = Claim::Role::Primary;
    } else {
      c.role = Claim::Role::Secondary;
      ::close(fd);
      c.lock_fd = -1;
    }
    return c;
  }
  return Claim{};
}

bool clear_socket_path(const std::string& path, const Report& report) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode)) report(path + " was taken by something else; removing it");
  if (remove_squatter(path)) return true;
  report("cannot remove " + path + ": " + describe_errno());
  return false;
}

}  // namespace norvane::instance

// The guard on POSIX systems: an exclusive lock on a file in the user's runtime
// folder decides who runs; the running instance listens on a Unix socket beside it.
// It needs no D-Bus session, so it holds on every desktop and in bare test sessions.
#include "framework/single_instance.hpp"

#include "framework/posix/fd_io.hpp"
#include "framework/posix/handover.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace norvane {
namespace {

using posix::write_all;

// A folder only this user can use: the runtime folder when the session has one,
// else one of our own under /tmp that is checked before it is trusted.
std::string private_folder(const std::string& identifier) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat st {};
    if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return runtime;
  }
  const std::string dir = "/tmp/" + identifier + "-" + std::to_string(::geteuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return dir;
}

std::string read_all(int fd, std::size_t limit) {
  std::string out;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) break;
  }
  return out;
}

void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool make_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

std::string current_directory() {
  std::string buf(4096, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.c_str();
}

class SingleInstancePlugin : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

  std::string name() const override { return "single-instance"; }

  void setup(App& app) override {
    const std::string& id = app.context().config.identifier;
    const std::string folder = private_folder(id);
    if (folder.empty()) {
      std::fprintf(stderr, "norvane: no private runtime folder; running without the single-instance guard\n");
      return;
    }
    socket_path_ = folder + "/" + id + ".sock";
    const std::string lock_path = folder + "/" + id + ".lock";
    lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0) {
      std::fprintf(stderr, "norvane: cannot open %s: %s\n", lock_path.c_str(), std::strerror(errno));
      return;
    }
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) hand_over_and_exit();
    listen_for_later_launches(app);
  }

  void shutdown() override {
    if (listen_fd_ >= 0) ::unlink(socket_path_.c_str());
  }

 private:
  [[noreturn]] void hand_over_and_exit() {
    const std::string message = handover::encode({command_line_arguments(), current_directory()});
    // The running instance may hold the lock but not listen yet: try for a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      if (fd >= 0 && make_address(socket_path_, addr) &&
          ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        set_timeouts(fd, 10);
        char ack = 0;
        const bool sent = write_all(fd, message) && ::shutdown(fd, SHUT_WR) == 0 &&
                          ::read(fd, &ack, 1) == 1;
        ::close(fd);
        if (sent) std::_Exit(0);
      } else if (fd >= 0) {
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "norvane: the running instance did not answer\n");
    std::_Exit(1);
  }

  void listen_for_later_launches(App& app) {
    ::unlink(socket_path_.c_str());  // left over from a run that did not end cleanly
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    if (listen_fd_ < 0 || !make_address(socket_path_, addr) ||
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0) {
      std::fprintf(stderr, "norvane: cannot listen on %s: %s\n", socket_path_.c_str(), std::strerror(errno));
      return;
    }
    std::thread([this, &app] { accept_loop(app); }).detach();
  }

  void accept_loop(App& app) {
    for (;;) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      // Only launches by this same user may hand anything over.
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
        ::close(fd);
        continue;
      }
      set_timeouts(fd, 10);
      auto message = handover::decode(read_all(fd, handover::kMaxMessageBytes));
      if (message) {
        app.on_main([this, &app, m = std::move(*message)] { callback_(app, m.args, m.cwd); });
        ::write(fd, "1", 1);
      }
      ::close(fd);
    }
  }

  SecondInstanceCallback callback_;
  std::string socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstancePlugin>(std::move(callback));
}

std::vector<std::string> command_line_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

}  // namespace norvane

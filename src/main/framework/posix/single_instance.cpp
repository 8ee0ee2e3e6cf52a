// The guard on POSIX systems: an exclusive lock on a file in a private folder
// decides who runs (instance_claim); the running instance listens on a Unix socket
// beside it (handover_server).
// It needs no D-Bus session, so it holds on every desktop and in bare test sessions.
#include "framework/single_instance.hpp"

#include "framework/posix/handover.hpp"
#include "framework/posix/handover_server.hpp"
#include "framework/posix/instance_claim.hpp"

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

// Repeats short writes and retries on EINTR. Returns false on an error or a zero-byte write.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Failures of setsockopt are ignored, so the socket may then block without a limit.
void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool make_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // sun_path must keep room for the terminating NUL that the memset left. A path exactly as long
  // as sun_path is refused.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

std::string current_directory() {
  std::string buf(4096, '\0');
  // Doubles the buffer on ERANGE (4096, then 8192, and so on). Any other error gives an empty
  // string.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  // Goes through c_str to cut the string at the first NUL, trimming the unused buffer.
  return buf.c_str();
}

void report_to_stderr(const std::string& text) { std::fprintf(stderr, "norvane: %s\n", text.c_str()); }

class SingleInstancePlugin : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

  std::string name() const override { return "single-instance"; }

  void setup(App& app) override {
    const instance::Claim claim = instance::claim(app.context().config.identifier, report_to_stderr);
    // Unguarded and Secondary both end the process here. hand_over_and_exit is noreturn, so the
    // Secondary case never falls into Primary.
    switch (claim.role) {
      case instance::Claim::Role::Unguarded:
        // Two instances would share one profile and overwrite each other's settings.
        report_to_stderr("no private folder can hold the single-instance lock; not starting");
        // _Exit skips destructors and atexit handlers.
        std::_Exit(1);
      case instance::Claim::Role::Secondary:
        socket_path_ = claim.socket_path;
        hand_over_and_exit();
      case instance::Claim::Role::Primary:
        socket_path_ = claim.socket_path;
        // The flock lasts as long as this descriptor stays open, and nothing shown here closes it.
        lock_fd_ = claim.lock_fd;
        listen_for_later_launches(app);
        break;
    }
  }

  // The socket file is unlinked only when a server was started, and only after it is destroyed.
  void shutdown() override {
    if (server_) {
      server_.reset();
      ::unlink(socket_path_.c_str());
    }
  }

 private:
  [[noreturn]] void hand_over_and_exit() {
    // The hand-over carries this launch's arguments and working directory.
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
        // Shutting down the write side gives the server end of file, so the message is complete.
        // Exit 0 follows only after the one-byte acknowledgement.
        const bool sent = write_all(fd, message) && ::shutdown(fd, SHUT_WR) == 0 &&
                          ::read(fd, &ack, 1) == 1;
        ::close(fd);
        if (sent) std::_Exit(0);
      } else if (fd >= 0) {
        ::close(fd);
      }
      // Retrying every 50 ms gives about 200 attempts within the 10-second window.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    report_to_stderr("the running instance did not answer on " + socket_path_);
    std::_Exit(1);
  }

  void listen_for_later_launches(App& app) {
    // The lock proves that no instance runs: whatever sits on the path is left over.
    if (!instance::clear_socket_path(socket_path_, report_to_stderr)) return;
    std::string error;
    server_ = handover::Server::start(
        socket_path_,
        [this, &app](handover::Message m) {
          // Delivery runs on the server's thread, so the callback is posted to the main thread
          // with the message moved into it. app is captured by reference and must outlive server_.
          app.on_main([this, &app, m = std::move(m)] { callback_(app, m.args, m.cwd); });
        },
        error);
    if (!server_) report_to_stderr(error + "; later launches cannot hand over their files");
  }

  SecondInstanceCallback callback_;
  std::string socket_path_;
  int lock_fd_ = -1;
  std::unique_ptr<handover::Server> server_;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstancePlugin>(std::move(callback));
}

// /proc/self/cmdline holds NUL-terminated arguments. For example, "a\0b\0" gives {"a","b"}, a last
// argument without a NUL is still kept, and an unreadable or empty file gives none.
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

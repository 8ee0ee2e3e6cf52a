/*
 * Runs a background thread that listens on a Unix socket for later launches by the same user. It
 * reads each connection until the sender shuts its side or the connection's deadline passes. Each
 * decoded message goes to the deliver callback, and the sender is answered with "1". A pipe stops
 * the thread: the destructor writes to its write end, and the poll loop leaves once the read end
 * signals. All client state lives only on that thread.
 */
#include "framework/posix/handover_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace norvane::handover {
namespace {

using Clock = std::chrono::steady_clock;

// One later launch being read.
struct Client {
  int fd;
  Clock::time_point deadline;
  std::string bytes;
};

bool from_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // SO_PEERCRED reports the connecting process's user id, which is compared with this process's
  // effective one.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

enum class Progress { Waiting, Complete, Failed };

// Reads what is there without waiting; complete once the sender has shut its side.
Progress read_available(Client& client) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(client.fd, buffer, sizeof buffer);
    if (n > 0) {
      client.bytes.append(buffer, static_cast<std::size_t>(n));
      if (client.bytes.size() > kMaxMessageBytes) return Progress::Failed;
      continue;
    }
    // Zero bytes means the sender shut its side, so the message is whole.
    if (n == 0) return Progress::Complete;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Progress::Waiting : Progress::Failed;
  }
}

int milliseconds_until(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  // Clamped at zero, so a deadline that has passed makes poll return at once.
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::unique_ptr<Server> Server::start(const std::string& socket_path, Deliver deliver, std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold a terminating NUL; addr is zeroed, so the memcpy leaves one.
  if (socket_path.size() >= sizeof addr.sun_path) {
    error = "the socket path is too long: " + socket_path;
    return nullptr;
  }
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int pipe_fds[2] = {-1, -1};
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "cannot listen on " + socket_path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // The pipe's write end is kept to wake the thread, and its read end is watched as the stop
  // signal.
  return std::unique_ptr<Server>(new Server(fd, pipe_fds[1], pipe_fds[0], std::move(deliver)));
}

Server::Server(int listen_fd, int wake_fd, int stop_fd, Deliver deliver)
    : listen_fd_(listen_fd), wake_fd_(wake_fd), stop_fd_(stop_fd), deliver_(std::move(deliver)) {
  // Started in the body, after every member serve reads has been set.
  thread_ = std::thread([this] { serve(); });
}

Server::~Server() {
  (void)::write(wake_fd_, "x", 1);
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
  ::close(wake_fd_);
  ::close(stop_fd_);
}

void Server::serve() {
  std::vector<Client> clients;
  for (;;) {
    // Slot 0 is the stop pipe, slot 1 the listener, and client i sits in slot i + 2.
    std::vector<pollfd> watched = {{stop_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    Clock::time_point next_deadline = Clock::now() + std::chrono::hours(1);
    for (const Client& c : clients) {
      watched.push_back({c.fd, POLLIN, 0});
      if (c.deadline < next_deadline) next_deadline = c.deadline;
    }
    // A poll failure other than an interruption ends the thread.
    if (::poll(watched.data(), watched.size(), milliseconds_until(next_deadline)) < 0 && errno != EINTR) return;
    // Any event on the stop pipe, including an error or a hang-up, ends the loop.
    if (watched[0].revents != 0) break;

    if (watched[1].revents & POLLIN) {
      for (;;) {
        // The listener is non-blocking, so this drains every pending connection until accept
        // fails.
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        // Only launches by this same user may hand anything over.
        if (!from_this_user(fd)) {
          ::close(fd);
          continue;
        }
        // Each client has kClientDeadline from its acceptance to finish sending.
        clients.push_back({fd, Clock::now() + kClientDeadline, {}});
      }
    }

    const Clock::time_point now = Clock::now();
    std::vector<Client> still_reading;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      // Clients accepted in this pass have no slot yet and count as waiting.
      const short events = i + 2 < watched.size() ? watched[i + 2].revents : 0;
      Progress progress = events != 0 ? read_available(c) : Progress::Waiting;
      // A client still incomplete at its deadline is dropped.
      if (progress == Progress::Waiting && now >= c.deadline) progress = Progress::Failed;
      if (progress == Progress::Waiting) {
        still_reading.push_back(std::move(c));
        continue;
      }
      if (progress == Progress::Complete) {
        // Bytes that do not decode get no reply; the connection is only closed.
        if (auto message = decode(c.bytes)) {
          deliver_(std::move(*message));
          (void)::write(c.fd, "1", 1);
        }
      }
      ::close(c.fd);
    }
    clients = std::move(still_reading);
  }
  // When stopped, connections still being read are closed without an answer.
  for (const Client& c : clients) ::close(c.fd);
}

}  // namespace norvane::handover

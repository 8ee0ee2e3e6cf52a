// The running instance's side of a later launch: a listener on a Unix socket that
// reads every hand-over on its own, each with its own deadline and size cap, so a
// silent or trickling client never holds up the launches after it.
#pragma once

#include "framework/posix/handover.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace norvane::handover {

// Long enough for any launch on a busy machine to write a few kilobytes.
inline constexpr std::chrono::milliseconds kClientDeadline{3000};

class Server {
 public:
  using Deliver = std::function<void(Message)>;

  // Listens on `socket_path` (which must be free); none when it cannot. Every
  // complete, well-formed hand-over from this same user goes to `deliver` (on the
  // server's own thread) and is acknowledged to its sender.
  static std::unique_ptr<Server> start(const std::string& socket_path, Deliver deliver, std::string& error);

  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

 private:
  Server(int listen_fd, int wake_fd, int stop_fd, Deliver deliver);
  void serve();

  int listen_fd_;
  int wake_fd_;  // written to stop the thread
  int stop_fd_;  // polled by the thread
  Deliver deliver_;
  std::thread thread_;
};

}  // namespace norvane::handover

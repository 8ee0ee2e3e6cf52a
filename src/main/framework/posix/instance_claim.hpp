// Which launch runs: an exclusive lock on a file in a folder only this user can
// use. The folder is the session's runtime folder, or a checked one of our own
// under /tmp when the runtime folder is missing or unusable; nothing on the way is
// a link that could lead the lock somewhere else.
#pragma once

#include <functional>
#include <string>

namespace norvane::instance {

using Report = std::function<void(const std::string&)>;

struct Claim {
  enum class Role {
    Primary,    // this launch runs; it holds the lock
    Secondary,  // another launch runs and listens on `socket_path`
    Unguarded,  // no folder could hold the lock: running would break the promise
  };
  Role role = Role::Unguarded;
  std::string folder;
  std::string socket_path;
  int lock_fd = -1;  // open (and locked) for as long as a primary runs
};

// Decides this launch's role for the program `identifier`. What had to be worked
// around (a missing runtime folder, a link or a folder in the lock's place) is told
// to `report`.
Claim claim(const std::string& identifier, const Report& report);

// Makes the socket path free for a primary's listener: whatever sits there (a
// stale socket, a file, a folder) is left over, since the lock proves that no
// instance runs. False when it cannot be cleared.
bool clear_socket_path(const std::string& path, const Report& report);

}  // namespace norvane::instance

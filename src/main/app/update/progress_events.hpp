// "update-progress" events, coalesced: a fast download must not flood the windows,
// so the main thread sends only the latest count whenever it gets round to it.
#pragma once

#include "framework/application.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace norvane {

class ProgressEvents : public std::enable_shared_from_this<ProgressEvents> {
 public:
  explicit ProgressEvents(App& app) : app_(app) {}

  // Called from the download's thread for every received piece.
  void piece(std::size_t length, std::optional<std::uint64_t> announced);

 private:
  void send_latest();

  App& app_;
  std::mutex mutex_;
  std::uint64_t downloaded_ = 0;
  std::optional<std::uint64_t> total_;
  bool send_pending_ = false;
};

}  // namespace norvane

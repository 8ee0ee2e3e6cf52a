#include "app/update/progress_events.hpp"

namespace norvane {

void ProgressEvents::piece(std::size_t length, std::optional<std::uint64_t> announced) {
  {
    std::lock_guard lock(mutex_);
    downloaded_ += length;
    total_ = announced;
    if (send_pending_) return;
    send_pending_ = true;
  }
  // Outside the lock: on the main thread itself the send runs at once.
  app_.on_main([self = shared_from_this()] { self->send_latest(); });
}

void ProgressEvents::send_latest() {
  Json payload;
  {
    std::lock_guard lock(mutex_);
    send_pending_ = false;
    payload = {{"downloaded", downloaded_}, {"total", total_ ? Json(*total_) : Json(nullptr)}};
  }
  broadcast_event(app_, "update-progress", payload);
}

}  // namespace norvane

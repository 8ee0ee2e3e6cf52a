#include "app/hooks/close_request.hpp"

namespace norvane {

void close_requested_hook(App& app, const WindowRef& window, WindowEvent& event) {
  if (event.kind() != WindowEvent::Kind::CloseRequested) return;
  hold_close_request(event);
  broadcast_event(app, "close-confirm", Json(window.label));
}

}  // namespace norvane

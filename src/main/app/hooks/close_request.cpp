#include "app/hooks/close_request.hpp"

#include <set>
#include <string>

namespace norvane {
namespace {

constexpr const char* kCloseConfirm = "close-confirm";

// Windows asked to close before their page listened for it (in the first moments
// of a window, while its page loads). The request is told to the page as soon as
// it listens, or the window would ignore its close button.
std::set<std::string>& unheard_requests() {
  static std::set<std::string> labels;
  return labels;
}

}  // namespace

void close_requested_hook(App& app, const WindowRef& window, WindowEvent& event) {
  if (event.kind() == WindowEvent::Kind::Destroyed) {
    unheard_requests().erase(window.label);
    return;
  }
  if (event.kind() != WindowEvent::Kind::CloseRequested) return;
  hold_close_request(event);
  if (!page_listens(app, window.label, kCloseConfirm)) {
    unheard_requests().insert(window.label);
    return;
  }
  broadcast_event(app, kCloseConfirm, Json(window.label));
}

void close_listener_hook(App& app, const WindowRef& window, const std::string& event) {
  if (event != kCloseConfirm || unheard_requests().erase(window.label) == 0) return;
  emit_event_to(app, window.label, kCloseConfirm, Json(window.label));
}

}  // namespace norvane

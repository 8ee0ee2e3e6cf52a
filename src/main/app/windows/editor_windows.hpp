// Editor windows: their labels, the document a window is opened with until its
// page has taken it, and whether a window's page is ready to take events.
#pragma once

#include "framework/application.hpp"

#include <optional>
#include <string>
#include <vector>

namespace norvane {

inline constexpr const char* kAdoptDocEvent = "mig:adopt-doc";

// "win-" and the smallest number from 1 that none of `open_labels` uses.
std::string next_window_label(const std::vector<std::string>& open_labels);

// Opens one more editor window with the settings of window "main". A given
// document reaches that window's page alone, once, when the page can take it.
Result<std::string> create_editor_window(App& app, std::optional<Payload> document);

// True while the window holds a document that its page has not received yet.
bool holds_undelivered_document(App& app, const std::string& label);

// True when the window's current page has finished loading and listens for `event`.
bool page_ready_for(App& app, const std::string& label, const std::string& event);

// The hooks that keep this record; the program registers them at start-up.
void editor_windows_page_load(App& app, const WindowRef& window, PageLoadStage stage);
void editor_windows_listen(App& app, const WindowRef& window, const std::string& event);
void editor_windows_window_event(App& app, const WindowRef& window, WindowEvent& event);

}  // namespace norvane

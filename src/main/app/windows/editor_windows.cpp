#include "app/windows/editor_windows.hpp"

#include "app/context/app_context.hpp"
#include "app/windows/window_gathering.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace norvane {

// Per application: which windows' pages have finished loading, and the documents
// still waiting for their windows' pages.
class EditorWindowPages {
 public:
  std::set<std::string> loaded;
  std::map<std::string, Payload> held;  // a document's text beside its JSON, as it will travel
};

namespace {

EditorWindowPages& pages(App& app) {
  auto& slot = app.services().window_pages;
  if (!slot) slot = std::make_shared<EditorWindowPages>();
  return *slot;
}

// Hands a held document over once the page can take it; the document is then
// forgotten, so a reload of that page starts empty like any other window.
void deliver_held_document(App& app, const std::string& label) {
  EditorWindowPages& p = pages(app);
  const auto it = p.held.find(label);
  if (it == p.held.end() || !page_ready_for(app, label, kAdoptDocEvent)) return;
  Payload document = std::move(it->second);
  p.held.erase(it);
  emit_payload_to(app, label, kAdoptDocEvent, std::move(document));
}

void page_may_be_ready(App& app, const std::string& label) {
  deliver_held_document(app, label);
  gatherings_page_ready(app, label);
}

}  // namespace

std::string next_window_label(const std::vector<std::string>& open_labels) {
  for (unsigned n = 1;; ++n) {
    std::string label = "win-" + std::to_string(n);
    if (std::find(open_labels.begin(), open_labels.end(), label) == open_labels.end()) return label;
  }
}

Result<std::string> create_editor_window(App& app, std::optional<Payload> document) {
  WindowSpec spec = main_window_spec();
  spec.label = next_window_label(window_labels(app));
  const auto created = create_window(app, spec);
  if (!created.ok()) return Failure{created.error()};
  // The page cannot have loaded yet: loads are reported on this thread, later.
  if (document) pages(app).held[spec.label] = std::move(*document);
  return spec.label;
}

bool holds_undelivered_document(App& app, const std::string& label) {
  return pages(app).held.count(label) > 0;
}

bool page_ready_for(App& app, const std::string& label, const std::string& event) {
  return pages(app).loaded.count(label) > 0 && page_listens(app, label, event);
}

void editor_windows_page_load(App& app, const WindowRef& window, PageLoadStage stage) {
  if (stage == PageLoadStage::Started) {
    pages(app).loaded.erase(window.label);
    gatherings_page_reloading(app, window.label);
    return;
  }
  pages(app).loaded.insert(window.label);
  page_may_be_ready(app, window.label);
}

void editor_windows_listen(App& app, const WindowRef& window, const std::string&) {
  page_may_be_ready(app, window.label);
}

void editor_windows_window_event(App& app, const WindowRef& window, WindowEvent& event) {
  if (event.kind() != WindowEvent::Kind::Destroyed) return;
  pages(app).loaded.erase(window.label);
  pages(app).held.erase(window.label);
  gatherings_window_gone(app, window.label);
}

}  // namespace norvane

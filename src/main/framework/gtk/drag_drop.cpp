// Native file drops. The page's own drag events never see a file drag: the view's
// handlers below take every drag that offers a URI list, read the paths while the
// pointer moves (GTK hands data over only on request), and report enter, over, drop
// and leave to the window's page. Stopping the signals also keeps WebKit from
// navigating to a dropped file or inserting its address into the editor.
#include "framework/gtk/native_window.hpp"

namespace norvane::gtk {

struct DropState {
  NativeWindow* window = nullptr;
  bool active = false;        // a file drag is over the view
  bool requested = false;     // its data was asked for
  bool entered = false;       // "enter" was reported
  bool leave_pending = false;
  std::vector<std::string> paths;
  double x = 0, y = 0;
  guint leave_source = 0;

  DropState() = default;
  // Signal handlers and the leave timer hold its address, and it removes them once.
  DropState(const DropState&) = delete;
  DropState& operator=(const DropState&) = delete;
  ~DropState() {
    if (leave_source) g_source_remove(leave_source);
    if (window && window->view) g_signal_handlers_disconnect_by_data(window->view, this);
  }
};

namespace {

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uri_list(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
  }
  return false;
}

Json position(const DropState& s) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(s.window->view));
  return {{"x", s.x * scale}, {"y", s.y * scale}};
}

void report(DropState& s, Json payload) {
  s.window->platform.app().native_drag_drop(WindowRef{s.window->label}, payload);
}

Json path_list(const DropState& s) {
  Json paths = Json::array();
  for (const auto& p : s.paths) paths.push_back(valid_utf8(p));
  return paths;
}

void reset(DropState& s) {
  s.active = s.requested = s.entered = s.leave_pending = false;
  s.paths.clear();
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!offers_uri_list(context)) return FALSE;  // text dragged inside the page: WebKit's own
  s.active = true;
  s.leave_pending = false;
  s.x = x;
  s.y = y;
  if (!s.requested) {
    s.requested = true;
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
  } else if (s.entered) {
    report(s, {{"type", "over"}, {"position", position(s)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext*, gint, gint, GtkSelectionData* selection, guint,
                           gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!s.requested || gtk_selection_data_get_target(selection) != uri_list_atom()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  s.paths.clear();
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  for (gchar** u = uris; u && *u; ++u) {
    g_autofree gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (path != nullptr) s.paths.emplace_back(path);
  }
  if (!s.entered && !s.paths.empty()) {
    s.entered = true;
    report(s, {{"type", "enter"}, {"paths", path_list(s)}, {"position", position(s)}});
  }
}

// GTK 3 sends "leave" right before "drop": report it only when no drop follows.
void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!s.active) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  s.leave_pending = true;
  if (s.leave_source) g_source_remove(s.leave_source);
  s.leave_source = g_timeout_add(50, [](gpointer p) -> gboolean {
    auto& st = *static_cast<DropState*>(p);
    st.leave_source = 0;
    if (st.leave_pending) {
      if (st.entered) report(st, {{"type", "leave"}});
      reset(st);
    }
    return G_SOURCE_REMOVE;
  }, &s);
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto& s = *static_cast<DropState*>(data);
  if (!s.active && !offers_uri_list(context)) return FALSE;
  s.x = x;
  s.y = y;
  if (!s.paths.empty()) report(s, {{"type", "drop"}, {"paths", path_list(s)}, {"position", position(s)}});
  gtk_drag_finish(context, !s.paths.empty(), FALSE, time);
  reset(s);
  return TRUE;
}

}  // namespace

void DropStateDeleter::operator()(DropState* state) const { delete state; }

DropWatch watch_file_drops(NativeWindow& window) {
  DropWatch state(new DropState());
  state->window = &window;
  GtkWidget* view = GTK_WIDGET(window.view);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state.get());
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state.get());
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), state.get());
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state.get());
  return state;
}

}  // namespace norvane::gtk

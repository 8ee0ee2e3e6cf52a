#include "framework/gtk/native_window.hpp"

#include "framework/host_script.hpp"
#include "framework/gtk/dead_page_notice.hpp"
#include "framework/gtk/script_message.hpp"
#include "framework/gtk/test_control.hpp"

#include <string>

namespace norvane::gtk {
namespace {

// --- page to host -------------------------------------------------------------

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& w = *static_cast<NativeWindow*>(data);
  PostedMessage message = read_posted_message(value);
  // Script messages carry no origin: trust only what the view itself shows.
  const bool own_origin = is_own_origin(webkit_web_view_get_uri(w.view));
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  w.platform.app().page_message(
      WindowRef{w.label}, own_origin, message.text,
      [pending](Answer answer) {
        JSCValue* result = answer_value(pending->context, std::move(answer));
        webkit_script_message_reply_return_value(pending->reply, result);
        g_object_unref(result);
        webkit_script_message_reply_unref(pending->reply);
        g_object_unref(pending->context);
        delete pending;
      },
      std::move(message.long_texts));
  return TRUE;
}

// --- page loads and navigation ------------------------------------------------

void add_document_start_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* user_script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

void set_host_script(NativeWindow& w, std::string script) {
  w.host_script = std::move(script);
  add_document_start_script(w.content, w.host_script);
  // The test variant's own page script, if a test named one, comes right after it.
  if (const std::string& extra = test_page_script(); !extra.empty()) add_document_start_script(w.content, extra);
}

// The start-up facts may hold what only the first load can use (a launch file's text): once a
// load has finished, a later one (a reload) gets the facts as they are then, and the memory goes.
void renew_host_script(NativeWindow& w) {
  std::string script = host_script_for(w.platform.app(), w.label, w.platform.font_stacks());
  if (script == w.host_script) return;
  webkit_user_content_manager_remove_all_scripts(w.content);
  set_host_script(w, std::move(script));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& w = *static_cast<NativeWindow*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    w.page_dead = false;
    hide_dead_page_notice(w);
    w.platform.app().page_load(WindowRef{w.label}, PageLoadStage::Started);
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    w.platform.app().page_load(WindowRef{w.label}, PageLoadStage::Finished);
    renew_host_script(w);
  }
}

// A window only ever shows the program's own page: links and dropped files never
// navigate it, and nothing opens a second web view.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!is_own_origin(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page shows its own menus; the engine's (with its "Reload") would lose documents.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& w = *static_cast<NativeWindow*>(data);
  w.page_dead = true;
  show_dead_page_notice(w);
}

// --- window events ------------------------------------------------------------

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<NativeWindow*>(data);
  w.platform.request_close(w.label);
  return TRUE;  // the platform destroys the window itself when nobody held the request
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& w = *static_cast<NativeWindow*>(data);
  w.window = nullptr;
  w.platform.forget(w.label);
}

WebKitSettings* make_settings() {
  WebKitSettings* s = webkit_settings_new();
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  // A text editor gains nothing from GPU compositing; without it each window's
  // web process needs about a third less memory.
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef NORVANE_TEST_CONTROL
  webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
  webkit_settings_set_enable_developer_extras(s, TRUE);
#else
  webkit_settings_set_enable_developer_extras(s, FALSE);
#endif
  return s;
}

}  // namespace

NativeWindow::NativeWindow(GtkPlatform& p, const WindowSpec& spec, WebKitWebContext* context,
                           WebKitWebView* related)
    : platform(p), label(spec.label) {
  content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "norvane", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::norvane", G_CALLBACK(on_script_message), this);
  set_host_script(*this, p.host_script(label));

  WebKitSettings* settings = make_settings();
  if (related) {
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                        content, "settings", settings, nullptr));
  } else {
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        content, "settings", settings, nullptr));
  }
  g_object_unref(settings);
  g_object_ref_sink(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // The load starts the web process, whose own start-up is most of the wait for the page:
  // start it before the window around the view is built.
  page_url = std::string(kOrigin) + "/" + (spec.url.empty() ? "index.html" : spec.url);
  webkit_web_view_load_uri(view, page_url.c_str());
  drops = watch_file_drops(*this);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  gtk_window_set_resizable(GTK_WINDOW(window), spec.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), spec.decorations);
  gtk_window_set_accept_focus(GTK_WINDOW(window), TRUE);
  if (spec.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  if (spec.min_width || spec.min_height) {
    GdkGeometry hints{};
    hints.min_width = spec.min_width.value_or(0);
    hints.min_height = spec.min_height.value_or(0);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  notice = make_dead_page_notice(*this);
  gtk_box_pack_start(GTK_BOX(column), notice, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

  if (spec.visible) gtk_widget_show_all(window);
  if (spec.focus) {
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(GTK_WIDGET(view));
  }
}

NativeWindow::~NativeWindow() {
  drops.reset();
  if (window) {
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_widget_destroy(window);
  }
  if (view) {
    g_signal_handlers_disconnect_by_data(view, this);
    g_object_unref(view);
  }
  if (content) {
    g_signal_handlers_disconnect_by_data(content, this);
    g_object_unref(content);
  }
}

}  // namespace norvane::gtk

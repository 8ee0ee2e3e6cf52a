// The bare WebKitGTK window that bench/window measures the program's launch against:
// one window with one web view, compositing off as in the program, loading a minimal page.
// Prints "first-paint <ms since the epoch>" once the page's first frame has been painted and
// stays open until ended. Built only for the benchmarks (target bench_bare_window).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

// After the first frame the page tells the host the wall-clock time.
constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>bare</title></head>"
    "<body><p>Hello</p><script>"
    "requestAnimationFrame(() => setTimeout(() => "
    "window.webkit.messageHandlers.bench.postMessage(String(Date.now())), 0));"
    "</script></body></html>";

void on_painted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("first-paint %s\n", text);
  std::fflush(stdout);
  g_free(text);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_painted), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                            "settings", settings, nullptr));
  g_object_unref(settings);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1380, 880);  // the main window's size
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(content);
  return 0;
}

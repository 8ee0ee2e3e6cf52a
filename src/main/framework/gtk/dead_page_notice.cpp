/*
 * Builds the error bar shown when a window's page has died, with one reload button; pressing it
 * hides the bar and loads the window's page_url into its view again. describe_dead_page_notice
 * reports the visible bar's text, plus the label and window-relative centre of the first button in
 * its action area. The show and hide helpers do nothing when the window has no notice.
 */
#include "framework/gtk/dead_page_notice.hpp"

#include "framework/gtk/native_window.hpp"

namespace norvane::gtk {
namespace {

constexpr int kReloadResponse = 1;

void on_response(GtkInfoBar*, int response, gpointer data) {
  auto& w = *static_cast<NativeWindow*>(data);
  // Any other response leaves the bar as it is.
  if (response != kReloadResponse) return;
  hide_dead_page_notice(w);
  webkit_web_view_load_uri(w.view, w.page_url.c_str());
}

}  // namespace

GtkWidget* make_dead_page_notice(NativeWindow& window) {
  GtkWidget* bar = gtk_info_bar_new_with_buttons(kReloadPageLabel, kReloadResponse, nullptr);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_ERROR);
  GtkWidget* text = gtk_label_new(kDeadPageText);
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), text);
  gtk_widget_show(text);
  // Shown only when the page dies, never by the window's show-all.
  gtk_widget_set_no_show_all(bar, TRUE);
  // The window is passed by address, so it must outlive the bar.
  g_signal_connect(bar, "response", G_CALLBACK(on_response), &window);
  return bar;
}

Json describe_dead_page_notice(const NativeWindow& window) {
  // JSON null when there is no notice or it is hidden.
  if (!window.notice || !gtk_widget_get_visible(window.notice)) return nullptr;
  GtkInfoBar* bar = GTK_INFO_BAR(window.notice);
  Json described = {{"text", kDeadPageText}};
  g_autoptr(GList) buttons = gtk_container_get_children(GTK_CONTAINER(gtk_info_bar_get_action_area(bar)));
  if (buttons) {
    GtkWidget* button = GTK_WIDGET(buttons->data);
    GtkAllocation box{};
    gtk_widget_get_allocation(button, &box);
    int x = 0, y = 0;
    // The allocation's half width and height give the button's centre in its own coordinates,
    // which are then translated into the top-level window's coordinates.
    gtk_widget_translate_coordinates(button, window.window, box.width / 2, box.height / 2, &x, &y);
    described["button"] = {{"label", gtk_button_get_label(GTK_BUTTON(button))}, {"x", x}, {"y", y}};
  }
  return described;
}

void show_dead_page_notice(NativeWindow& window) {
  if (window.notice) gtk_widget_show(window.notice);
}

void hide_dead_page_notice(NativeWindow& window) {
  if (window.notice) gtk_widget_hide(window.notice);
}

}  // namespace norvane::gtk

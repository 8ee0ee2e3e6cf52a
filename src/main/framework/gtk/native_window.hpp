// One editor window: its GTK window, its web view and the signal handlers between them.
#pragma once

#include "framework/gtk/gtk_platform.hpp"

namespace norvane::gtk {

struct DropState;
// Defined beside DropState, so that the record can stay private to the drop code.
struct DropStateDeleter {
  void operator()(DropState* state) const;
};
using DropWatch = std::unique_ptr<DropState, DropStateDeleter>;

struct NativeWindow {
  NativeWindow(GtkPlatform& platform, const WindowSpec& spec, WebKitWebContext* context,
               WebKitWebView* related);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  GtkPlatform& platform;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::string host_script;  // the script every load of the page gets first (host_script_for)
  GtkWidget* notice = nullptr;  // says that the page died (dead_page_notice)
  std::string page_url;
  bool closing = false;  // destruction is scheduled; the window no longer counts as open
  bool page_dead = false;  // the web process is gone: nobody is left to answer a close request
  DropWatch drops;
};

// Watches native file drops on the window's view and reports them to the page.
DropWatch watch_file_drops(NativeWindow& window);

}  // namespace norvane::gtk

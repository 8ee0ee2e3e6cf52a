// One editor window: its top-level window, its WebView2 controller and the handlers
// between them and the application.
#pragma once

#include "framework/win32/webview/win32_platform.hpp"

namespace norvane::win32 {

struct WebWindow {
  WebWindow(Win32Platform& platform, const WindowSpec& spec);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Creates the web view in `environment` and loads the page.
  void attach(ICoreWebView2Environment* environment);
  void fit_view();

  Win32Platform& platform;
  WindowSpec spec;
  HWND hwnd = nullptr;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  bool closing = false;    // destruction is scheduled; the window no longer counts as open
  bool page_dead = false;  // the page's process is gone: nobody is left to answer a close request
};

// Registers the handlers through which `window`'s page is served and talks to the host.
void connect_page(WebWindow& window);

}  // namespace norvane::win32

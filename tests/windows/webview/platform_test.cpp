// The Windows platform's windows and event loop, without web views (Wine has no
// WebView2 runtime): sizes and titles as configured, tasks from other threads and
// after a delay, the deferred destroy, the held close request, and the loop ending
// with the last window.
#include "framework/win32/webview/win32_platform.hpp"
#include "framework/win32/wide.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace norvane::win32 {
namespace {

HWND window_titled(const std::string& title) { return FindWindowW(L"NorvaneMarkdownWindow", wide(title).c_str()); }

std::string title_of(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return narrow(text);
}

TEST(Win32Platform, OpensWindowsAsConfiguredAndEndsWithTheLastOne) {
  std::vector<std::string> events;
  int close_requests = 0;
  AppBuilder builder;
  builder.on_window_event([&](App&, const WindowRef& w, WindowEvent& e) {
    if (e.kind() == WindowEvent::Kind::Destroyed) events.push_back("destroyed " + w.label);
    // The page's answer is awaited for the first request; the second one closes.
    if (e.kind() == WindowEvent::Kind::CloseRequested && ++close_requests == 1) hold_close_request(e);
  });
  AppContext context;
  context.config.identifier = "com.norvane.platform-test";
  auto app = builder.build(std::move(context), std::make_unique<Win32Platform>(WebViews::Off));
  Platform& p = app->platform();

  WindowSpec main;
  main.title = "笔记.md - Norvane Markdown";
  main.width = 800;
  main.height = 600;
  main.min_width = 400;
  main.min_height = 300;
  WindowSpec other = main;
  other.label = "win-1";
  other.title = "second";

  HWND first = nullptr, second = nullptr;
  std::thread([&] {
    p.post_to_main([&] {
      ASSERT_TRUE(p.create_window(main).ok());
      EXPECT_FALSE(p.create_window(main).ok());
      ASSERT_TRUE(p.create_window(other).ok());
      first = window_titled(main.title);
      second = window_titled(other.title);
      ASSERT_TRUE(first && second);
      RECT client{};
      GetClientRect(first, &client);
      EXPECT_EQ(client.right, 800);
      EXPECT_EQ(client.bottom, 600);
      MINMAXINFO limits{};
      SendMessageW(first, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
      RECT min{0, 0, 400, 300};
      AdjustWindowRectEx(&min, static_cast<DWORD>(GetWindowLongPtrW(first, GWL_STYLE)), FALSE, 0);
      EXPECT_EQ(limits.ptMinTrackSize.x, min.right - min.left);
      EXPECT_EQ(limits.ptMinTrackSize.y, min.bottom - min.top);
      EXPECT_TRUE(p.set_title("main", "新的标题"));
      EXPECT_EQ(title_of(first), "新的标题");
      EXPECT_EQ(p.window_labels(), (std::vector<std::string>{"main", "win-1"}));

      // As from the window's own command: gone from the list at once, destroyed later.
      EXPECT_TRUE(p.destroy_window("win-1"));
      EXPECT_FALSE(p.destroy_window("win-1"));
      EXPECT_EQ(p.window_labels(), (std::vector<std::string>{"main"}));
      EXPECT_TRUE(IsWindow(second));
      EXPECT_TRUE(events.empty());

      p.post_delayed(50, [&] {
        EXPECT_FALSE(IsWindow(second));
        SendMessageW(first, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindowVisible(first)) << "the held request keeps the window";
        EXPECT_EQ(p.window_labels(), (std::vector<std::string>{"main"}));
        SendMessageW(first, WM_CLOSE, 0, 0);
      });
    });
  }).join();
  p.run();  // returns once the last window is gone

  EXPECT_EQ(close_requests, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"destroyed win-1", "destroyed main"}));
  EXPECT_FALSE(IsWindow(first));
}

}  // namespace
}  // namespace norvane::win32

// The desktop platform on Windows: one top-level window per label, each holding one
// WebView2 controller; all of them share one environment and so one data folder.
#pragma once

#include "framework/application.hpp"
#include "framework/platform.hpp"
#include "framework/win32/webview/loader.hpp"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace norvane::win32 {

struct WebWindow;

// Off: windows without web views, so that the rest can be tested where no runtime is.
enum class WebViews { On, Off };

class Win32Platform final : public Platform {
 public:
  explicit Win32Platform(WebViews web_views = WebViews::On);
  ~Win32Platform() override;

  void bind(App& app) override;
  Result<Unit> create_window(const WindowSpec& spec) override;
  std::vector<std::string> window_labels() const override;
  bool focus_window(const std::string& label) override;
  bool destroy_window(const std::string& label) override;
  bool set_title(const std::string& label, const std::string& title) override;
  bool deliver_event(const std::string& label, const std::string& name, const std::string& payload_json,
                     const std::shared_ptr<const LongTexts>& texts) override;
  void post_to_main(std::function<void()> task) override;
  void post_delayed(unsigned delay_ms, std::function<void()> task) override;
  void run() override;
  void quit() override;

  App& app() { return *app_; }
  // The open (not closing) window of `label`, or null.
  WebWindow* window_of(const std::string& label) const;
  // Posts JSON text to the page of an open window.
  bool post_json(const std::string& label, const std::string& json);
  // Called by a window once the system has destroyed it.
  void forget(const std::string& label);
  // Handles a close request as the window's close button does.
  void request_close(const std::string& label);
  // A window's web view could not be made: a broken runtime.
  void view_failed(const std::string& label);

 private:
  void start();
  void environment_ready(ICoreWebView2Environment* environment);
  static LRESULT CALLBACK message_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void run_posted();

  App* app_ = nullptr;
  WebViews web_views_;
  bool started_ = false;
  std::optional<WebViewLoader> loader_;
  ComPtr<ICoreWebView2Environment> environment_;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;

  std::atomic<HWND> messages_{nullptr};
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR next_timer_ = 1;
};

}  // namespace norvane::win32

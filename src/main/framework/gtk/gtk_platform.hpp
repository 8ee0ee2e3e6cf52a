// The desktop platform on GTK 3 and WebKitGTK: one top-level window per label,
// each holding one web view; all views share one web context.
#pragma once

#include "framework/application.hpp"
#include "framework/platform.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <map>
#include <memory>
#include <string>

namespace norvane::gtk {

// The program's own origin; every window's page is served from it.
inline constexpr const char* kScheme = "norvane";
inline constexpr const char* kOrigin = "norvane://app";

struct NativeWindow;

class GtkPlatform final : public Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override;
  // Owns the web context and the windows; GTK callbacks hold its address.
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;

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
  // The view of an open window, or null.
  WebKitWebView* view_of(const std::string& label) const;
  // The record of an open window, or null.
  NativeWindow* window_of(const std::string& label) const;
  // Called by a window when GTK has destroyed it.
  void forget(const std::string& label);
  // Handles a close request as the window manager's close button does.
  void request_close(const std::string& label);
  // The page's font stacks without the families this machine lacks, those that lose any
  // (waits for the look-up that `run` starts; none before it).
  const std::map<std::string, std::string>& font_stacks();
  // The start-up script for a new window's page (host_script_for): the first window's was
  // made ahead, beside GTK's and WebKit's own start.
  std::string host_script(const std::string& label);

 private:
  WebKitWebContext* web_context();

  App* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<NativeWindow>> windows_;
  bool initialised_ = false;
  std::shared_future<std::map<std::string, std::string>> font_stacks_;
  std::string first_label_;
  std::future<std::string> first_script_;
};

// True when `uri` is an address on the program's own origin.
bool is_own_origin(const char* uri);

}  // namespace norvane::gtk

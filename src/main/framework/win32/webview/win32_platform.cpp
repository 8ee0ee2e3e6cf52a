#include "framework/win32/webview/win32_platform.hpp"

#include "framework/clipboard.hpp"
#include "framework/shell.hpp"
#include "framework/win32/web_glue.hpp"
#include "framework/win32/webview/callback.hpp"
#include "framework/win32/webview/web_window.hpp"
#include "framework/win32/wide.hpp"

#include <shlobj.h>

namespace norvane::win32 {
namespace {

constexpr UINT kRunPosted = WM_APP + 1;
constexpr const wchar_t* kMessageClass = L"NorvaneMarkdownMessages";

std::wstring local_app_data() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

Win32Platform::Win32Platform(WebViews web_views) : web_views_(web_views) {}

Win32Platform::~Win32Platform() {
  windows_.clear();
  if (HWND messages = messages_.exchange(nullptr)) DestroyWindow(messages);
}

void Win32Platform::bind(App& app) {
  app_ = &app;
  app.services().clipboard = make_desktop_clipboard();
  app.services().shell = make_desktop_shell();
}

// Runs once the single-instance guard let this process go on: without the engine the
// user learns what to install, before any window or message box of ours could wait.
void Win32Platform::start() {
  started_ = true;
  // Sharp text on every monitor; the call came with Windows 10 version 1703.
  using SetAwareness = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (const auto set_awareness =
          entry_point<SetAwareness>(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")) {
    set_awareness(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  }
  if (web_views_ == WebViews::On) {
    LoaderCheck check = load_webview();
    if (!check.loader) exit_with_runtime_notice(check.problem);
    loader_ = std::move(check.loader);
  }
  // The web view lives in this thread's single-threaded apartment; OLE also serves its drags.
  OleInitialize(nullptr);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = message_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kMessageClass;
  RegisterClassExW(&wc);
  HWND messages = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
  SetWindowLongPtrW(messages, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  messages_ = messages;
  PostMessageW(messages, kRunPosted, 0, 0);  // what was posted before the window existed
  if (web_views_ == WebViews::Off) return;

  const std::wstring data = web_data_folder(local_app_data(), app_->context().config.identifier);
  const HRESULT requested = loader_->create_environment(
      nullptr, data.c_str(), nullptr,
      callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [this](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (FAILED(result) || environment == nullptr) exit_with_runtime_notice(RuntimeProblem::RuntimeMissing);
            environment_ready(environment);
            return S_OK;
          })
          .Get());
  if (FAILED(requested)) exit_with_runtime_notice(RuntimeProblem::RuntimeMissing);
}

void Win32Platform::environment_ready(ICoreWebView2Environment* environment) {
  environment_ = environment;
  for (const auto& [label, w] : windows_) {
    if (!w->closing) w->attach(environment);
  }
}

Result<Unit> Win32Platform::create_window(const WindowSpec& spec) {
  if (windows_.count(spec.label)) return Failure{"a window with label `" + spec.label + "` already exists"};
  auto window = std::make_unique<WebWindow>(*this, spec);
  if (window->hwnd == nullptr) return Failure{"cannot create window `" + spec.label + "`"};
  WebWindow& w = *window;
  windows_[spec.label] = std::move(window);
  if (environment_) w.attach(environment_.Get());
  return Unit{};
}

std::vector<std::string> Win32Platform::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) {
    if (!w->closing) labels.push_back(label);
  }
  return labels;
}

WebWindow* Win32Platform::window_of(const std::string& label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() || it->second->closing ? nullptr : it->second.get();
}

bool Win32Platform::focus_window(const std::string& label) {
  WebWindow* w = window_of(label);
  if (!w) return false;
  if (IsIconic(w->hwnd)) ShowWindow(w->hwnd, SW_RESTORE);
  SetForegroundWindow(w->hwnd);
  if (w->controller) w->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  return true;
}

bool Win32Platform::destroy_window(const std::string& label) {
  WebWindow* w = window_of(label);
  if (!w) return false;
  w->closing = true;
  ShowWindow(w->hwnd, SW_HIDE);
  // The caller may be this window's own command, still inside its web view's
  // callback: destroy the window only once that callback has returned.
  post_to_main([this, label] {
    const auto it = windows_.find(label);
    if (it != windows_.end() && it->second->hwnd) DestroyWindow(it->second->hwnd);
  });
  return true;
}

void Win32Platform::forget(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The record's handlers may still be on the stack: let it go once they returned.
  std::shared_ptr<WebWindow> gone(std::move(it->second));
  windows_.erase(it);
  app_->window_destroyed(WindowRef{label});
  post_to_main([gone] {});
}

void Win32Platform::request_close(const std::string& label) {
  WebWindow* w = window_of(label);
  if (!w) return;
  // A page whose process died can neither save nor answer: let such a window go.
  if (w->page_dead || app_->close_requested(WindowRef{label})) destroy_window(label);
}

void Win32Platform::view_failed(const std::string& label) {
  // Without a single working view the engine itself is broken: say so, as when missing.
  bool any_view = false;
  for (const auto& [other, w] : windows_) any_view = any_view || w->view;
  if (!any_view) exit_with_runtime_notice(RuntimeProblem::RuntimeMissing);
  destroy_window(label);
}

bool Win32Platform::set_title(const std::string& label, const std::string& title) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  return SetWindowTextW(it->second->hwnd, wide(title).c_str()) != 0;
}

bool Win32Platform::post_json(const std::string& label, const std::string& json) {
  WebWindow* w = window_of(label);
  if (!w || !w->view) return false;
  return SUCCEEDED(w->view->PostWebMessageAsJson(wide(json).c_str()));
}

bool Win32Platform::deliver_event(const std::string& label, const std::string& name, const std::string& payload_json,
                                  const std::shared_ptr<const LongTexts>& texts) {
  // Name and payload travel as a message, never pasted into script source; WebView2 carries
  // JSON only, so long texts are written into their places.
  return post_json(label, event_json(name, json_text_with_texts(payload_json, *texts)));
}

void Win32Platform::post_to_main(std::function<void()> task) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(task));
  }
  if (HWND messages = messages_.load()) PostMessageW(messages, kRunPosted, 0, 0);
}

void Win32Platform::post_delayed(unsigned delay_ms, std::function<void()> task) {
  post_to_main([this, delay_ms, task = std::move(task)]() mutable {
    const UINT_PTR id = next_timer_++;
    timers_[id] = std::move(task);
    SetTimer(messages_.load(), id, delay_ms, nullptr);
  });
}

void Win32Platform::run_posted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

LRESULT CALLBACK Win32Platform::message_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && msg == kRunPosted) {
    self->run_posted();
    return 0;
  }
  if (self && msg == WM_TIMER) {
    KillTimer(hwnd, wp);
    const auto it = self->timers_.find(wp);
    if (it != self->timers_.end()) {
      auto task = std::move(it->second);
      self->timers_.erase(it);
      task();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Win32Platform::run() {
  if (!started_) start();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Platform::quit() {
  post_to_main([] { PostQuitMessage(0); });
}

}  // namespace norvane::win32

namespace norvane {

std::unique_ptr<Platform> make_desktop_platform() { return std::make_unique<win32::Win32Platform>(); }

}  // namespace norvane

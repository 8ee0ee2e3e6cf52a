/*
 * Creates one top-level window per WebWindow record and ties it to a WebView2 controller. The
 * constructor registers the window class once, sizes the window so its client area matches the
 * spec at the current DPI, and passes `this` as the creation parameter. window_proc reads that
 * pointer back from the window's user data and routes resize, minimum-size, DPI, focus, close and
 * destroy messages to the record and its platform. attach requests a controller asynchronously;
 * the completion handler looks the window up again by label before it stores anything. Both
 * teardown paths clear the user data first, so later messages get default handling.
 */
#include "framework/win32/webview/web_window.hpp"

#include "framework/win32/webview/callback.hpp"
#include "framework/win32/wide.hpp"

namespace norvane::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"NorvaneMarkdownWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

// The per-monitor DPI functions came with Windows 10 version 1607: looked up, so that
// the program still starts on an earlier Windows 10, with the system's DPI there.
template <class Fn>
Fn user32_entry(const char* name) {
  return entry_point<Fn>(GetModuleHandleW(L"user32.dll"), name);
}

// Falls back to the screen's DPI when GetDpiForWindow is missing or no window exists yet, and to
// 96 if that value is not positive.
UINT dpi_of(HWND hwnd) {
  static const auto for_window = user32_entry<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (for_window && hwnd) return for_window(hwnd);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The outer size of a window whose inner (client) size is `width` x `height` logical pixels.
SIZE outer_size(int width, int height, UINT dpi, DWORD style) {
  static const auto adjust = user32_entry<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  // Converts logical to physical pixels: 800 at 144 dpi gives MulDiv(800, 144, 96) = 1200, and the
  // frame is added around that. No menu and no extended style are assumed.
  RECT r{0, 0, MulDiv(width, static_cast<int>(dpi), 96), MulDiv(height, static_cast<int>(dpi), 96)};
  if (adjust) {
    adjust(&r, style, FALSE, 0, dpi);
  } else {
    AdjustWindowRectEx(&r, style, FALSE, 0);
  }
  return {r.right - r.left, r.bottom - r.top};
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // lpCreateParams carries the `this` that the constructor passed to CreateWindowExW. Messages
    // that arrive before this find no pointer and get default handling below.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  }
  auto* w = reinterpret_cast<WebWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (w == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_SIZE:
      w->fit_view();
      return 0;
    case WM_GETMINMAXINFO:
      // Only the axes the spec sets are raised; an unset axis keeps the system's minimum. For
      // example, min_width 400 at 120 dpi becomes 500 pixels plus the frame.
      if (w->spec.min_width || w->spec.min_height) {
        const SIZE min = outer_size(w->spec.min_width.value_or(0), w->spec.min_height.value_or(0),
                                    dpi_of(hwnd), static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        if (w->spec.min_width) info->ptMinTrackSize.x = min.cx;
        if (w->spec.min_height) info->ptMinTrackSize.y = min.cy;
      }
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      // Applies the system's suggested rectangle on the new monitor; the resize that follows
      // refits the view through WM_SIZE.
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETFOCUS:
      // Passes keyboard focus on to the web view once one is attached.
      if (w->controller) w->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_CLOSE:
      // The platform destroys the window itself when nobody held the request.
      w->platform.request_close(w->spec.label);
      return 0;
    case WM_DESTROY: {
      // The record is detached before forget releases it, so messages after this point cannot
      // reach it. A null hwnd also makes a pending attach callback treat the window as gone.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      w->hwnd = nullptr;
      if (w->controller) w->controller->Close();
      w->platform.forget(w->spec.label);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

void register_window_class() {
  // The static makes registration happen once per process. If it fails, CreateWindowExW fails too,
  // and hwnd stays null.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    // The program's icon group, as the shell shows it too.
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(32512));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

WebWindow::WebWindow(Win32Platform& p, const WindowSpec& s) : platform(p), spec(s) {
  register_window_class();
  // Without decorations the window is a bare popup; a non-resizable one loses its sizing border
  // and maximize button.
  const DWORD style = spec.decorations ? (spec.resizable ? kStyle : kStyle & ~(WS_THICKFRAME | WS_MAXIMIZEBOX))
                                       : WS_POPUP;
  // There is no window yet, so this is the system or screen DPI.
  const UINT dpi = dpi_of(nullptr);
  const SIZE size = outer_size(spec.width, spec.height, dpi, style);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (spec.center) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres on the work area: a work area from 0 to 1920 and a width of 1200 give x = 360.
    x = work.left + (work.right - work.left - size.cx) / 2;
    y = work.top + (work.bottom - work.top - size.cy) / 2;
  }
  hwnd = CreateWindowExW(0, kWindowClass, wide(spec.title).c_str(), style, x, y, size.cx, size.cy, nullptr,
                         nullptr, GetModuleHandleW(nullptr), this);
  // Callers check for a null hwnd to detect failure.
  if (hwnd == nullptr) return;
  if (spec.visible) ShowWindow(hwnd, spec.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
  if (spec.focus) SetForegroundWindow(hwnd);
}

WebWindow::~WebWindow() {
  if (controller) controller->Close();
  if (hwnd) {
    // Detaching first keeps WM_DESTROY from calling forget for a record that is already being
    // destroyed.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
}

void WebWindow::fit_view() {
  // Does nothing until a controller exists. The bounds are the client rectangle in physical
  // pixels.
  if (!controller || !hwnd) return;
  RECT bounds{};
  GetClientRect(hwnd, &bounds);
  controller->put_Bounds(bounds);
}

void WebWindow::attach(ICoreWebView2Environment* env) {
  environment = env;
  // The callback captures copies and the platform rather than `this`, because the record may be
  // freed before the view is ready.
  const std::string label = spec.label;
  Win32Platform& owner = platform;
  const HWND parent = hwnd;
  env->CreateCoreWebView2Controller(
      hwnd, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                [&owner, label, parent](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
                  // The window may have gone (and another taken its label) while the view was made.
                  WebWindow* w = owner.window_of(label);
                  // A different hwnd under the same label means a newer window; the late
                  // controller is closed unused.
                  if (w == nullptr || w->hwnd != parent) {
                    if (made) made->Close();
                    return S_OK;
                  }
                  // get_CoreWebView2 writes straight into w->view, which view_failed then counts.
                  if (FAILED(result) || made == nullptr || FAILED(made->get_CoreWebView2(&w->view))) {
                    owner.view_failed(label);
                    return S_OK;
                  }
                  // The controller is stored only after the view succeeded, and it is sized before
                  // the page is connected.
                  w->controller = made;
                  w->fit_view();
                  connect_page(*w);
                  if (w->spec.focus) w->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
                  return S_OK;
                })
                .Get());
}

}  // namespace norvane::win32

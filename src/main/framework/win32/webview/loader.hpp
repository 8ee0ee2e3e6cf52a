// Microsoft's WebView2 loader, loaded from the program's own folder at run time
// rather than linked: a missing loader or runtime then ends in a clear notice
// instead of the system's "DLL not found" (mingw cannot link the static loader).
#pragma once

#include "framework/win32/runtime_notice.hpp"
#include "framework/win32/webview/webview2.hpp"

#include <optional>
#include <string>

namespace norvane::win32 {

// A function of a loaded library by name, or null. Through the generic function type,
// as GetProcAddress's own type says nothing of the function's.
template <class Fn>
Fn entry_point(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct WebViewLoader {
  using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  CreateEnvironment create_environment = nullptr;
  std::wstring runtime_version;
};

// The loader with an installed runtime, or the problem that stands in the way.
struct LoaderCheck {
  std::optional<WebViewLoader> loader;
  RuntimeProblem problem = RuntimeProblem::RuntimeMissing;
};
LoaderCheck load_webview();

}  // namespace norvane::win32

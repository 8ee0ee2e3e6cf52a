/*
 * Loads the WebView2 loader library, finds its two exports and asks it for the installed runtime's
 * version, reporting LoaderMissing or RuntimeMissing for the step that failed.
 */
#include "framework/win32/webview/loader.hpp"

namespace norvane::win32 {

LoaderCheck load_webview() {
  using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);
  // Only the copy beside the program (or the system's): never one from the working folder.
  HMODULE module = LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                  LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return {std::nullopt, RuntimeProblem::LoaderMissing};
  WebViewLoader loader;
  loader.create_environment =
      entry_point<WebViewLoader::CreateEnvironment>(module, "CreateCoreWebView2EnvironmentWithOptions");
  const auto get_version = entry_point<GetVersion>(module, "GetAvailableCoreWebView2BrowserVersionString");
  if (loader.create_environment == nullptr || get_version == nullptr) {
    return {std::nullopt, RuntimeProblem::LoaderMissing};
  }
  LPWSTR version = nullptr;
  // A null first argument asks about the runtime installed on the system; the returned text comes
  // from the COM allocator, so it is freed on both paths.
  const HRESULT found = get_version(nullptr, &version);
  if (FAILED(found) || version == nullptr) {
    CoTaskMemFree(version);
    return {std::nullopt, RuntimeProblem::RuntimeMissing};
  }
  loader.runtime_version = version;
  CoTaskMemFree(version);
  return {std::move(loader), RuntimeProblem::RuntimeMissing};
}

}  // namespace norvane::win32

// A window's page: served from the embedded files on the page's origin, given the host
// script before its own, and connected to the application through web messages.
#include "framework/host_script.hpp"
#include "framework/page_message.hpp"
#include "framework/win32/web_glue.hpp"
#include "framework/win32/webview/callback.hpp"
#include "framework/win32/webview/web_window.hpp"
#include "framework/win32/wide.hpp"

#include <shlwapi.h>

#include <cstring>

namespace norvane::win32 {
namespace {

// Text the web view hands out, taken over and freed.
std::string take_text(LPWSTR text) {
  // A null text gives an empty string; the text is freed either way, so callers hand texts over
  // here instead of freeing them.
  std::string out = text ? narrow(text) : std::string();
  CoTaskMemFree(text);
  return out;
}

void settle(ICoreWebView2Settings* settings) {
  // The page shows its own menus; the engine's (with its "Reload") would lose documents,
  // and so would its reload keys.
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  // Developer tools, the status bar and host objects are turned off too, so no host object can be
  // exposed to the page's scripts.
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreHostObjectsAllowed(FALSE);
  ComPtr<ICoreWebView2Settings3> keys;
  // The accelerator-key switch exists only from ICoreWebView2Settings3 on; a runtime without it
  // keeps its keys.
  if (SUCCEEDED(settings->QueryInterface(IID_PPV_ARGS(&keys)))) keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
}

HRESULT serve_page_file(WebWindow& w, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  // Returning S_OK without a response leaves the request to the engine.
  if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&uri))) return S_OK;
  const std::string address = take_text(uri);
  if (!is_page_origin(address)) return S_OK;
  const auto file = w.platform.app().context().page_files.resolve(address.substr(std::strlen(kPageOrigin)));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (!file) {
    // No matching embedded file gives a 404 with no body and no headers.
    w.environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
  } else {
    ComPtr<IStream> body;
    // Attach takes the stream's one reference without adding another.
    body.Attach(SHCreateMemStream(file->file->data, static_cast<UINT>(file->file->size)));
    w.environment->CreateWebResourceResponse(body.Get(), 200, L"OK", wide(page_response_headers(*file)).c_str(),
                                             &response);
  }
  // If creating the response failed, nothing is set.
  if (response) args->put_Response(response.Get());
  return S_OK;
}

// The paths of the files a drop message carries, in the order of the drag.
Json dropped_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
  Json paths = Json::array();
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> more;
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  UINT32 count = 0;
  // A runtime without the second args interface, or a message without attached objects, yields an
  // empty list.
  if (FAILED(args->QueryInterface(IID_PPV_ARGS(&more))) || FAILED(more->get_AdditionalObjects(&objects)) ||
      !objects || FAILED(objects->get_Count(&count))) {
    return paths;
  }
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<IUnknown> object;
    ComPtr<ICoreWebView2File> file;
    LPWSTR path = nullptr;
    // Objects that are not files, or whose path cannot be read, are skipped, so the list can be
    // shorter than count.
    if (SUCCEEDED(objects->GetValueAtIndex(i, &object)) && object && SUCCEEDED(object.As(&file)) &&
        SUCCEEDED(file->get_Path(&path))) {
      paths.push_back(take_text(path));
    }
  }
  return paths;
}

void report_drop(WebWindow& w, ICoreWebView2WebMessageReceivedEventArgs* args, std::string_view text,
                 bool own_origin) {
  App& app = w.platform.app();
  // The drop text must come from the own origin and carry the app's page token; otherwise nothing
  // is reported.
  const auto position = drop_position(text, own_origin, app.page_token());
  if (!position) return;
  const Json paths = dropped_paths(args);
  // A drop without file paths, such as dragged text, is ignored.
  if (paths.empty()) return;
  // The page learns of the files only as they land: the engine names them no earlier.
  app.native_drag_drop(WindowRef{w.spec.label}, {{"type", "enter"}, {"paths", paths}, {"position", *position}});
  // Both events carry the same paths and position, sent one right after the other.
  app.native_drag_drop(WindowRef{w.spec.label}, {{"type", "drop"}, {"paths", paths}, {"position", *position}});
}

HRESULT receive_message(WebWindow& w, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr, message = nullptr;
  if (FAILED(args->get_Source(&source))) return S_OK;
  // Only the top-level document reaches this handler; it must show the page's own origin.
  const bool own_origin = is_page_origin(take_text(source));
  // This fails for messages posted as JSON rather than as a string, and those are dropped.
  if (FAILED(args->TryGetWebMessageAsString(&message))) return S_OK;
  const std::string posted = take_text(message);
  const auto split = split_posted_message(posted);
  // Anything not of the form id:text with a numeric or "drop" id is ignored without an answer.
  if (!split) return S_OK;
  if (split->id == "drop") {
    report_drop(w, args, split->text, own_origin);
    return S_OK;
  }
  Win32Platform& platform = w.platform;
  // The label and id are copied into the answer callback, which may run after this handler
  // returns; the answer is addressed by label rather than through w.
  const std::string label = w.spec.label, id = split->id;
  platform.app().page_message(WindowRef{label}, own_origin, std::string(split->text),
                              [&platform, label, id](Answer answer) {
                                const bool ok = answer.ok;
                                // ok is read before the answer is moved into answer_value_text.
                                platform.post_json(label, answer_json(id, ok, answer_value_text(std::move(answer))));
                              });
  return S_OK;
}

}  // namespace

// Settings and all handlers are in place before the host script is added, and navigation starts
// only when that script's registration completes.
void connect_page(WebWindow& w) {
  ICoreWebView2* view = w.view.Get();
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view->get_Settings(&settings))) settle(settings.Get());
  // The same token receives each registration in turn, so only the last one is held here.
  EventRegistrationToken token;

  const std::wstring filter = wide(std::string(kPageOrigin) + "/*");
  // Only requests to the page's origin reach serve_page_file; the context ALL covers every kind of
  // resource, scripts and images included.
  view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  // The handlers keep a reference to w, so w must outlive the view's events.
  view->add_WebResourceRequested(
      callback<ICoreWebView2WebResourceRequestedEventHandler>(
          [&w](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return serve_page_file(w, args); })
          .Get(),
      &token);
  view->add_WebMessageReceived(callback<ICoreWebView2WebMessageReceivedEventHandler>(
                                   [&w](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                     return receive_message(w, args);
                                   })
                                   .Get(),
                               &token);

  // A window only ever shows the program's own page: links and dropped files never
  // navigate it, and nothing opens a second web view.
  view->add_NavigationStarting(callback<ICoreWebView2NavigationStartingEventHandler>(
                                   [&w](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                     LPWSTR uri = nullptr;
                                     args->get_Uri(&uri);
                                     if (!is_page_origin(take_text(uri))) {
                                       // Any navigation off the origin is cancelled without
                                       // telling the app.
                                       args->put_Cancel(TRUE);
                                       return S_OK;
                                     }
                                     // A navigation on the origin brings a fresh page, so the dead
                                     // mark set by ProcessFailed is cleared before the app hears
                                     // the load start.
                                     w.page_dead = false;
                                     w.platform.app().page_load(WindowRef{w.spec.label}, PageLoadStage::Started);
                                     return S_OK;
                                   })
                                   .Get(),
                               &token);
  view->add_NavigationCompleted(callback<ICoreWebView2NavigationCompletedEventHandler>(
                                    [&w](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
                                      // Reported as Finished whatever the outcome, since the args
                                      // are not read.
                                      w.platform.app().page_load(WindowRef{w.spec.label}, PageLoadStage::Finished);
                                      return S_OK;
                                    })
                                    .Get(),
                                &token);
  view->add_NewWindowRequested(callback<ICoreWebView2NewWindowRequestedEventHandler>(
                                   [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                     // Marking the request handled without providing a window
                                     // stops the engine from opening one.
                                     args->put_Handled(TRUE);
                                     return S_OK;
                                   })
                                   .Get(),
                               &token);
  view->add_ProcessFailed(callback<ICoreWebView2ProcessFailedEventHandler>(
                              [&w](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                args->get_ProcessFailedKind(&kind);
                                // Only the exit of the render or browser process marks the page
                                // dead; other failure kinds, such as an unresponsive renderer,
                                // leave it.
                                if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                                    kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                                  w.page_dead = true;
                                }
                                return S_OK;
                              })
                              .Get(),
                          &token);

  // The host script first; the page loads once it is in place, so it runs before the page's scripts.
  const std::string label = w.spec.label;
  Win32Platform& platform = w.platform;
  view->AddScriptToExecuteOnDocumentCreated(
      wide(host_script_for(platform.app(), label)).c_str(),
      callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          [&platform, label, view](HRESULT, LPCWSTR) {
            // Only while the window that asked still holds this view.
            WebWindow* window = platform.window_of(label);
            // This runs later; if the window has closed or holds a different view by then, this
            // view is not navigated.
            if (window == nullptr || window->view.Get() != view) return S_OK;
            const std::string& url = window->spec.url;
            const std::string page = std::string(kPageOrigin) + "/" + (url.empty() ? "index.html" : url);
            view->Navigate(wide(page).c_str());
            return S_OK;
          })
          .Get());
}

}  // namespace norvane::win32

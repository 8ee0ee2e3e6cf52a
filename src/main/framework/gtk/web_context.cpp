#include "framework/gtk/web_context.hpp"

#include "framework/gtk/gtk_platform.hpp"
#include "framework/gtk/test_control.hpp"

#include <libsoup/soup.h>

#include <cstring>

namespace norvane::gtk {
namespace {

struct HeldResponse {
  WebKitURISchemeRequest* request;
  WebKitURISchemeResponse* response;
};

// Answers the request now, or (in the test variant, when a test asked for it) later.
void finish_request(WebKitURISchemeRequest* request, WebKitURISchemeResponse* response, unsigned delay_ms) {
  if (delay_ms == 0) {
    webkit_uri_scheme_request_finish_with_response(request, response);
    return;
  }
  auto* held = new HeldResponse{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                WEBKIT_URI_SCHEME_RESPONSE(g_object_ref(response))};
  g_timeout_add(delay_ms, [](gpointer p) -> gboolean {
    auto* h = static_cast<HeldResponse*>(p);
    webkit_uri_scheme_request_finish_with_response(h->request, h->response);
    g_object_unref(h->response);
    g_object_unref(h->request);
    delete h;
    return G_SOURCE_REMOVE;
  }, held);
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  const App& app = *static_cast<const App*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Everything after the origin is the request path; another host gets the same files.
  std::string path = uri ? uri : "";
  const std::size_t scheme_end = path.find("://");
  if (scheme_end != std::string::npos) {
    const std::size_t path_start = path.find_first_of("/?#", scheme_end + 3);
    path = path_start == std::string::npos ? std::string() : path.substr(path_start);
  }
  ServedFile file = app.context().page_files.serve(path);

  const gsize size = file.bytes.size();
  g_autoptr(GBytes) bytes = g_bytes_new(file.bytes.data(), size);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, file.content_type.c_str());
  // Without explicit headers the page's fetch() sees none, not even the type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file.content_type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
  // Used by the load that fetched them ahead, fetched afresh by every later one.
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  note_page_file_served(path);
  finish_request(request, response, take_page_file_delay(path));
}

}  // namespace

WebKitWebContext* make_web_context(App& app) {
  // A fixed store under the user's data folder: local storage is shared by every
  // window and survives restarts.
  g_autofree gchar* data_dir = g_build_filename(g_get_user_data_dir(), "norvane-markdown", "webview", nullptr);
  g_autofree gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "norvane-markdown", "webview", nullptr);
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // Not the cache-less model: without a memory cache the scripts the engine fetches ahead
  // while the page loads are dropped unused, and each is fetched again, one after the other,
  // only when the parser reaches it (a long launch file came up about 30 ms later). The page
  // files themselves say "no-cache", so each page load still gets them from here.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

  webkit_web_context_register_uri_scheme(context, kScheme, serve_page_file, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return context;
}

}  // namespace norvane::gtk

// The control socket of the test variant: one JSON object per line each way.
//   {"id":1,"op":"windows"}                         -> the open windows' labels
//   {"id":2,"op":"eval","window":"main","js":"..."} -> what the async function body returns
//   {"id":3,"op":"request_close","window":"main"}   -> a close request, as from the title bar
//   {"id":4,"op":"open_window","window":"win-9"}    -> opens another window like the first
//   {"id":5,"op":"notice","window":"main"}          -> the window's native notice, or null:
//        {text, button: {label, x, y}}, the button's centre inside the window
//   {"id":6,"op":"slow_page_file","path":"/app.js","ms":1500}
//                                                   -> the next serving of that file waits
//   {"id":7,"op":"served_page_files"}               -> the request paths served so far, in order
#include "framework/gtk/test_control.hpp"

#include "framework/gtk/dead_page_notice.hpp"
#include "framework/gtk/gtk_platform.hpp"
#include "framework/gtk/native_window.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace norvane::gtk {
namespace {

// One client of the control socket, shared by its pending line read and by each pending eval, so
// it lives until the last of them ends. The destructor releases the data stream and the socket
// reference; out is borrowed from the socket and gets no unref.
struct Connection {
  GtkPlatform* platform;
  GSocketConnection* socket;
  GDataInputStream* in;
  GOutputStream* out;
  ~Connection() {
    g_object_unref(in);
    g_object_unref(socket);
  }
};

// Delays in milliseconds that tests set by request path; take_page_file_delay uses each one once.
std::map<std::string, unsigned> page_file_delays;
// Every served request path in order, appended by note_page_file_served and never cleared.
std::vector<std::string> page_files_served;

// Written synchronously with errors ignored, so a client that went away just loses the reply.
void write_line(Connection& c, const Json& reply) {
  const std::string line = to_json_text(reply) + "\n";
  g_output_stream_write_all(c.out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

void read_next(std::shared_ptr<Connection> c);

// What an eval needs to answer later: the connection, kept alive by the shared pointer, and the
// request's id to echo.
struct EvalCall {
  std::shared_ptr<Connection> connection;
  Json id;
};

void on_eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<EvalCall> call(static_cast<EvalCall*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  Json reply = {{"id", call->id}};
  if (!value) {
    reply["ok"] = false;
    reply["error"] = error ? error->message : "evaluation failed";
    if (error) g_error_free(error);
  } else {
    gchar* text = jsc_value_to_string(value);
    // Parsed without exceptions: text that isn't JSON gives a discarded value, which fails the
    // is_object check. For example, {"ok":true,"value":3} yields a reply with ok true and value 3.
    const Json wrapped = Json::parse(text ? text : "", nullptr, false);
    g_free(text);
    g_object_unref(value);
    if (wrapped.is_object() && wrapped.contains("ok")) {
      reply["ok"] = wrapped["ok"];
      // A missing value becomes null and a missing error becomes the empty string.
      if (wrapped["ok"].get<bool>()) reply["value"] = wrapped.value("value", Json());
      else reply["error"] = wrapped.value("error", Json(""));
    } else {
      reply["ok"] = false;
      reply["error"] = "unreadable result";
    }
  }
  write_line(*call->connection, reply);
}

void handle(std::shared_ptr<Connection> c, const Json& request) {
  // Missing fields get defaults: the id becomes null, and an empty op falls through to the
  // unknown-op reply.
  const Json id = request.value("id", Json());
  const std::string op = request.value("op", "");
  GtkPlatform& platform = *c->platform;
  if (op == "windows") {
    write_line(*c, {{"id", id}, {"ok", true}, {"value", platform.window_labels()}});
    return;
  }
  if (op == "served_page_files") {
    write_line(*c, {{"id", id}, {"ok", true}, {"value", page_files_served}});
    return;
  }
  if (op == "slow_page_file") {
    // A later request for the same path replaces the earlier delay.
    page_file_delays[request.value("path", "")] = request.value("ms", 0u);
    write_line(*c, {{"id", id}, {"ok", true}, {"value", nullptr}});
    return;
  }
  // Ops that name a window default to the window labelled main.
  const std::string label = request.value("window", "main");
  if (op == "open_window") {
    // The new window copies the first configured window's spec, with only the label changed.
    WindowSpec spec = platform.app().context().config.windows.at(0);
    spec.label = label;
    const auto created = platform.create_window(spec);
    write_line(*c, created.ok() ? Json{{"id", id}, {"ok", true}, {"value", label}}
                                : Json{{"id", id}, {"ok", false}, {"error", created.error()}});
    return;
  }
  // The window lookup comes after open_window, which needs no existing window; every op below it
  // requires one.
  WebKitWebView* view = platform.view_of(label);
  if (!view) {
    write_line(*c, {{"id", id}, {"ok", false}, {"error", "no window " + label}});
    return;
  }
  if (op == "notice") {
    write_line(*c, {{"id", id}, {"ok", true}, {"value", describe_dead_page_notice(*platform.window_of(label))}});
    return;
  }
  if (op == "request_close") {
    // This takes the same path as the title bar's close (on_delete_event), so the page may still
    // hold the request; the reply only confirms that it was sent.
    platform.request_close(label);
    write_line(*c, {{"id", id}, {"ok", true}, {"value", nullptr}});
    return;
  }
  if (op == "eval") {
    // The test's code runs as the body of an async function; its result or the
    // message of what it throws comes back as JSON.
    const std::string body =
        "try { const __v = await (async () => {\n" + request.value("js", "") +
        "\n})(); return JSON.stringify({ok: true, value: __v === undefined ? null : __v}); }"
        " catch (e) { return JSON.stringify({ok: false, error: (e && e.message !== undefined) ? String(e.message) : String(e)}); }";
    // Length -1 marks the body as NUL-terminated. There are no arguments, world or source address,
    // and on_eval_done takes ownership of the EvalCall.
    webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_eval_done, new EvalCall{c, id});
    return;
  }
  write_line(*c, {{"id", id}, {"ok", false}, {"error", "unknown op " + op}});
}

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  // The heap copy handed through GLib is copied into a local and then freed, so this call holds
  // its own reference.
  std::shared_ptr<Connection> c(*static_cast<std::shared_ptr<Connection>*>(data));
  delete static_cast<std::shared_ptr<Connection>*>(data);
  gsize length = 0;
  gchar* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, nullptr);
  // A null line means end of stream or a read error; no new read is queued, so the Connection goes
  // once no eval holds it.
  if (!line) return;  // the client went away
  const Json request = Json::parse(std::string(line, length), nullptr, false);
  g_free(line);
  // Each line is handled before the next read is queued, so requests are read in order, though
  // eval replies can arrive after replies to later requests.
  if (request.is_object()) handle(c, request);
  else write_line(*c, {{"id", nullptr}, {"ok", false}, {"error", "malformed request"}});
  read_next(c);
}

void read_next(std::shared_ptr<Connection> c) {
  g_data_input_stream_read_line_async(c->in, G_PRIORITY_DEFAULT, nullptr, on_line,
                                      new std::shared_ptr<Connection>(c));
}

// Each incoming connection starts its own read chain; returning TRUE tells the service the
// connection is taken.
gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto c = std::make_shared<Connection>();
  c->platform = static_cast<GtkPlatform*>(data);
  c->socket = G_SOCKET_CONNECTION(g_object_ref(socket));
  c->in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  c->out = g_io_stream_get_output_stream(G_IO_STREAM(socket));
  read_next(c);
  return TRUE;
}

}  // namespace

// A delay applies once: it is erased on first use, so the next serving of the same path is not
// held.
unsigned take_page_file_delay(const std::string& path) {
  const auto it = page_file_delays.find(path);
  if (it == page_file_delays.end()) return 0;
  const unsigned ms = it->second;
  page_file_delays.erase(it);
  return ms;
}

void note_page_file_served(const std::string& path) { page_files_served.push_back(path); }

const std::string& test_page_script() {
  // Read once, on the first call, and kept for the program's life; an unset or empty variable or
  // an unreadable file gives the empty string, which set_host_script skips.
  static const std::string script = [] {
    const char* path = std::getenv("NORVANE_TEST_PAGE_SCRIPT");
    gchar* text = nullptr;
    gsize length = 0;
    if (!path || !*path || !g_file_get_contents(path, &text, &length, nullptr)) return std::string();
    std::string s(text, length);
    g_free(text);
    return s;
  }();
  return script;
}

void start_test_control(GtkPlatform& platform) {
  const char* path = std::getenv("NORVANE_TEST_CONTROL");
  if (!path || !*path) return;
  // Removes a socket file left at the path, since binding to an existing path fails.
  g_unlink(path);
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(path);
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error)) {
    // A failed listen is only reported; the service still starts, with no address to accept on.
    g_printerr("norvane: test control cannot listen on %s: %s\n", path, error->message);
    g_error_free(error);
  }
  g_object_unref(address);
  // The platform is passed by address, so it must outlive the service, which is never stopped or
  // freed here.
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &platform);
  g_socket_service_start(service);
}

}  // namespace norvane::gtk

// The shell on GTK. The file manager is asked through its standard desktop interface
// (org.freedesktop.FileManager1 on the session bus); where none answers, the folder
// is opened with the desktop's default handler for folders. Web links go to the
// default handler for their scheme. Nothing runs through a shell, and only file://
// addresses built from absolute paths, or the checked web address, reach a program
// as arguments, so no text from the page can turn into an option.
#include "framework/json.hpp"
#include "framework/shell.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace norvane {
namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kFileManagerInterface = "org.freedesktop.FileManager1";

// An exception must never cross back into GLib's C code.
void report(const ShellService::Done& done, Result<Unit> result) {
  try {
    done(std::move(result));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "norvane: answering a shell request failed: %s\n", e.what());
  }
}

Failure failure_of(GError* error, const char* fallback) {
  Failure failure{valid_utf8(error != nullptr ? error->message : fallback)};
  if (error != nullptr) g_error_free(error);
  return failure;
}

Result<std::string> file_address(const std::string& absolute_path) {
  GError* error = nullptr;
  g_autofree gchar* uri = g_filename_to_uri(absolute_path.c_str(), nullptr, &error);
  if (uri == nullptr) return failure_of(error, "cannot build a file address");
  return std::string(uri);
}

// Hands `uri` to the desktop's default handler for it, as its own argument.
Result<Unit> launch_default(const std::string& uri) {
  GdkDisplay* display = gdk_display_get_default();
  g_autoptr(GAppLaunchContext) context =
      display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  if (!launched) return failure_of(error, "no application could open the address");
  return Unit{};
}

struct RevealRequest {
  std::string method;          // ShowItems or ShowFolders
  std::string address;         // what the file manager shows
  std::string folder_address;  // what is opened where no file manager answers
  ShellService::Done done;
};

void fall_back(std::unique_ptr<RevealRequest> request) {
  report(request->done, launch_default(request->folder_address));
}

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) {
    fall_back(std::move(request));
    return;
  }
  report(request->done, Unit{});
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, nullptr);
  if (bus == nullptr) {
    fall_back(std::move(request));
    return;
  }
  GVariantBuilder addresses;
  g_variant_builder_init(&addresses, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&addresses, "s", request->address.c_str());
  const std::string method = request->method;
  // The bus may start the file manager first; the default timeout leaves it time.
  g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerInterface, method.c_str(),
                         g_variant_new("(ass)", &addresses, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, on_shown, request.release());
}

void reveal(std::string method, const std::string& shown_path, const std::string& folder_path,
            ShellService::Done done) {
  const auto address = file_address(shown_path);
  const auto folder_address = file_address(folder_path);
  if (!address.ok() || !folder_address.ok()) {
    report(done, Failure{!address.ok() ? address.error() : folder_address.error()});
    return;
  }
  auto* request = new RevealRequest{std::move(method), address.value(), folder_address.value(), std::move(done)};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, request);
}

std::string containing_folder(const std::string& absolute_path) {
  g_autofree gchar* folder = g_path_get_dirname(absolute_path.c_str());
  return std::string(folder);
}

class GtkShellService final : public ShellService {
 public:
  void show_item(const std::string& absolute_path, Done done) override {
    reveal("ShowItems", absolute_path, containing_folder(absolute_path), std::move(done));
  }

  void show_folder(const std::string& absolute_path, Done done) override {
    reveal("ShowFolders", absolute_path, absolute_path, std::move(done));
  }

  void open_web_address(const std::string& url, Done done) override { report(done, launch_default(url)); }
};

}  // namespace

std::shared_ptr<ShellService> make_desktop_shell() { return std::make_shared<GtkShellService>(); }

}  // namespace norvane

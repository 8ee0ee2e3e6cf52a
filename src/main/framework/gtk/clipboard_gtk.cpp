// The clipboard on GTK: the desktop's CLIPBOARD selection. Text is handed out byte
// for byte to every reader that asks for UTF-8, so LF stays LF; older X clients get
// GTK's own conversions. A file is offered the way file managers copy files.
#include "framework/clipboard.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvane {
namespace {

GtkClipboard* desktop_clipboard() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

// What one placement hands out: bytes per target, and the text for the targets whose
// encoding GTK converts (Latin-1 STRING, COMPOUND_TEXT, ...).
struct Offer {
  std::vector<std::pair<std::string, std::string>> exact;  // target, bytes
  std::string text;
};

constexpr guint kConvertedText = 1000;

void hand_out(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const Offer& offer = *static_cast<const Offer*>(data);
  if (info < offer.exact.size()) {
    const std::string& bytes = offer.exact[info].second;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
  } else {
    gtk_selection_data_set_text(selection, offer.text.data(), static_cast<gint>(offer.text.size()));
  }
}

void forget_offer(GtkClipboard*, gpointer data) { delete static_cast<Offer*>(data); }

// Hands the clipboard's content to a running clipboard manager at once, so that it
// outlives the program even when the program does not end normally. Waiting for the
// manager runs a nested main loop, so it must not happen inside a web view's callback:
// it is done from an idle callback once the command has answered. A write made while
// the manager copies is stored after that copy, never from inside it.
struct StoreState {
  bool scheduled = false;
  bool storing = false;
  bool again = false;
};
StoreState store_state;

void store_now() {
  store_state.storing = true;
  do {
    store_state.again = false;
    if (GtkClipboard* clipboard = desktop_clipboard()) gtk_clipboard_store(clipboard);
  } while (store_state.again);
  store_state.storing = false;
}

void store_soon() {
  if (store_state.storing) {
    store_state.again = true;
    return;
  }
  if (std::exchange(store_state.scheduled, true)) return;
  g_idle_add([](gpointer) -> gboolean {
    store_state.scheduled = false;
    store_now();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

ClipboardOutcome place(std::unique_ptr<Offer> offer) {
  GtkClipboard* clipboard = desktop_clipboard();
  if (clipboard == nullptr) return ClipboardOutcome::Unavailable;
  std::vector<GtkTargetEntry> targets;
  for (std::size_t i = 0; i < offer->exact.size(); ++i) {
    targets.push_back({const_cast<gchar*>(offer->exact[i].first.c_str()), 0, static_cast<guint>(i)});
  }
  for (const char* converted : {"COMPOUND_TEXT", "TEXT", "STRING"}) {
    targets.push_back({const_cast<gchar*>(converted), 0, kConvertedText});
  }
  Offer* held = offer.get();
  if (!gtk_clipboard_set_with_data(clipboard, targets.data(), static_cast<guint>(targets.size()), hand_out,
                                   forget_offer, held)) {
    return ClipboardOutcome::Refused;  // `offer` is still ours and goes with it
  }
  offer.release();  // the clipboard frees it when the content is replaced
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  store_soon();
  return ClipboardOutcome::Placed;
}

std::unique_ptr<Offer> text_offer(const std::string& text) {
  auto offer = std::make_unique<Offer>();
  offer->exact = {{"UTF8_STRING", text}, {"text/plain;charset=utf-8", text}};
  offer->text = text;
  return offer;
}

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<std::function<void(std::optional<std::string>)>> done(
      static_cast<std::function<void(std::optional<std::string>)>*>(data));
  try {
    (*done)(text != nullptr ? std::optional<std::string>(text) : std::nullopt);
  } catch (const std::exception& e) {
    // An exception must never cross back into GTK's C code.
    std::fprintf(stderr, "norvane: answering a clipboard read failed: %s\n", e.what());
  }
}

class GtkClipboardService final : public ClipboardService {
 public:
  void read_text(std::function<void(std::optional<std::string>)> done) override {
    GtkClipboard* clipboard = desktop_clipboard();
    if (clipboard == nullptr) {
      done(std::nullopt);
      return;
    }
    gtk_clipboard_request_text(clipboard, on_text,
                               new std::function<void(std::optional<std::string>)>(std::move(done)));
  }

  ClipboardOutcome write_text(const std::string& text) override { return place(text_offer(text)); }

  ClipboardOutcome write_file(const std::string& absolute_path) override {
    g_autofree gchar* uri = g_filename_to_uri(absolute_path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return ClipboardOutcome::Refused;
    const std::string address = uri;
    auto offer = text_offer(absolute_path);
    // File managers paste from these two; everything else gets the path as text.
    offer->exact.insert(offer->exact.begin(), {{"text/uri-list", address + "\r\n"},
                                               {"x-special/gnome-copied-files", "copy\n" + address}});
    return place(std::move(offer));
  }
};

}  // namespace

std::shared_ptr<ClipboardService> make_desktop_clipboard() { return std::make_shared<GtkClipboardService>(); }

}  // namespace norvane

// The dialog service on GTK: native file choosers and a message box, each shown
// without an owner window and without a nested main loop; the answer comes from
// the dialog's "response" signal.
#include "framework/application.hpp"
#include "framework/dialogs.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace norvane {
namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// GTK's patterns are case-sensitive, and a portal-backed chooser takes nothing but
// patterns: "md" becomes "*.[mM][dD]" so that NOTES.MD shows too.
std::string any_case_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    if (ascii_letter(c)) {
      pattern += '[';
      pattern += static_cast<char>(c | 0x20);
      pattern += static_cast<char>(c & ~0x20);
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

GtkFileChooserAction action_for(DialogKind kind) {
  switch (kind) {
    case DialogKind::ChooseFolder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case DialogKind::SavePath: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case DialogKind::OpenFile: break;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// An exception must never cross back into GTK's C code.
template <class F>
void guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "norvane: %s failed: %s\n", what, e.what());
  }
}

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const DialogFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& extension : f.extensions) {
      gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // the first one added is selected
  }
}

// The save dialog gets a whole path: its folder opens and its name fills the
// name box, so confirming unedited answers that very path. A relative path counts
// from the working folder, as a name typed into the dialog would.
void suggest_path(GtkFileChooser* chooser, const std::string& path) {
  if (path.empty()) return;
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autoptr(GFile) parent = g_file_get_parent(file);
  g_autofree gchar* base = g_file_get_basename(file);
  if (parent != nullptr && g_file_query_file_type(parent, G_FILE_QUERY_INFO_NONE, nullptr) ==
                               G_FILE_TYPE_DIRECTORY) {
    gtk_file_chooser_set_current_folder_file(chooser, parent, nullptr);
  }
  if (base != nullptr && parent != nullptr) {
    g_autofree gchar* shown = g_filename_display_name(base);
    gtk_file_chooser_set_current_name(chooser, shown);
  }
}

// One shown file dialog. Its answer comes from the "response" signal, or, when the
// chooser's window is destroyed without one (by the window manager, or by another
// client), as dismissed: every later dialog waits in the queue for this answer.
struct ShownFileDialog {
  PathAnswer finished;
  bool answered = false;
};

constexpr const char* kAnswerKey = "norvane-answer";

void answer_file_dialog(ShownFileDialog* shown, std::optional<std::string> path) {
  if (std::exchange(shown->answered, true)) return;
  PathAnswer finished = std::move(shown->finished);
  guarded("a file dialog's answer", [&] { finished(std::move(path)); });
}

void on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* shown = static_cast<ShownFileDialog*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // None for an answer that is not a local file.
    g_autofree gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native));
    if (name != nullptr) path = name;
  }
  answer_file_dialog(shown, std::move(path));
}

// The native dialog is kept, not released, once its window was destroyed without an
// answer: it may still point at that window, which it would destroy again.
void on_chooser_window_destroyed(GtkWidget*, gpointer native) {
  auto* shown = static_cast<ShownFileDialog*>(g_object_get_data(G_OBJECT(native), kAnswerKey));
  if (shown != nullptr) answer_file_dialog(shown, std::nullopt);
}

// The native dialog owns the answer's record and drops it when it goes.
void release_file_dialog(gpointer data) {
  auto* shown = static_cast<ShownFileDialog*>(data);
  answer_file_dialog(shown, std::nullopt);
  delete shown;
}

gboolean unref_native_dialog(gpointer native) {
  g_object_unref(native);
  return G_SOURCE_REMOVE;
}

// Released from an idle callback, never from inside its own signal emission.
void on_file_answered(GtkNativeDialog* native, gint, gpointer) {
  g_idle_add(unref_native_dialog, native);
}

// Without a portal the chooser is a window of this process, made with the native dialog;
// with one it lives in another process, which answers even when it is closed.
std::vector<GtkWindow*> new_toplevels(GList* before) {
  std::vector<GtkWindow*> appeared;
  g_autoptr(GList) now = gtk_window_list_toplevels();
  for (GList* l = now; l != nullptr; l = l->next) {
    if (g_list_find(before, l->data) == nullptr) appeared.push_back(GTK_WINDOW(l->data));
  }
  return appeared;
}

// A message box answers once: by its button, or as 0 when its window is destroyed.
struct ShownBox {
  std::function<void()> finished;
};

void answer_box(ShownBox* shown) {
  if (!shown->finished) return;
  std::function<void()> finished = std::move(shown->finished);
  shown->finished = nullptr;
  guarded("a message box's answer", [&] { finished(); });
}

void on_box_response(GtkDialog* box, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(box)); }

void on_box_destroyed(GtkWidget*, gpointer data) { answer_box(static_cast<ShownBox*>(data)); }

void release_box(gpointer data, GClosure*) {
  auto* shown = static_cast<ShownBox*>(data);
  answer_box(shown);
  delete shown;
}

class GtkDialogService final : public DialogService {
 public:
  std::optional<std::string> documents_dir() const override {
    if (const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) return documents;
    if (const gchar* home = g_get_home_dir()) return home;
    return std::nullopt;
  }

 protected:
  void show_file_dialog(DialogKind kind, const FileDialog& dialog, PathAnswer finished) override {
    g_autoptr(GList) before = gtk_window_list_toplevels();
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(dialog.title.c_str(), nullptr, action_for(kind), nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, dialog.filters);
    if (kind == DialogKind::SavePath) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      suggest_path(chooser, dialog.file_name.value_or(""));
    }
    auto* shown = new ShownFileDialog{std::move(finished)};
    g_object_set_data_full(G_OBJECT(native), kAnswerKey, shown, release_file_dialog);
    g_signal_connect(native, "response", G_CALLBACK(on_file_response), shown);
    g_signal_connect_after(native, "response", G_CALLBACK(on_file_answered), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    for (GtkWindow* window : new_toplevels(before)) {
      g_signal_connect_object(window, "destroy", G_CALLBACK(on_chooser_window_destroyed), native,
                              GConnectFlags(0));
    }
  }

  void show_message_box(const MessageBoxSpec& box, std::function<void()> finished) override {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", box.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(on_box_response), nullptr);
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_box_destroyed),
                          new ShownBox{std::move(finished)}, release_box, GConnectFlags(0));
    gtk_widget_show(dialog);
  }
};

class DialogPlugin final : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  void setup(App& app) override { app.services().dialogs = std::make_shared<GtkDialogService>(); }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace norvane

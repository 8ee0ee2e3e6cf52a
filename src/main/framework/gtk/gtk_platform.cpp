#include "framework/gtk/gtk_platform.hpp"

#include "framework/gtk/missing_fonts.hpp"
#include "framework/gtk/native_window.hpp"
#include "framework/gtk/test_control.hpp"
#include "framework/gtk/web_context.hpp"
#include "framework/gtk/window_icon.hpp"
#include "framework/clipboard.hpp"
#include "framework/font_families.hpp"
#include "framework/host_script.hpp"
#include "framework/page_message.hpp"
#include "framework/shell.hpp"

#include <algorithm>
#include <cstdlib>

namespace norvane::gtk {

bool is_own_origin(const char* uri) { return uri != nullptr && is_on_origin(uri, kOrigin); }

GtkPlatform::GtkPlatform() = default;

void GtkPlatform::bind(App& app) {
  app_ = &app;
  app.services().clipboard = make_desktop_clipboard();
  app.services().shell = make_desktop_shell();
}

GtkPlatform::~GtkPlatform() {
  windows_.clear();
  if (context_) g_object_unref(context_);
}

WebKitWebContext* GtkPlatform::web_context() {
  if (!context_) context_ = make_web_context(*app_);
  return context_;
}

Result<Unit> GtkPlatform::create_window(const WindowSpec& spec) {
  if (windows_.count(spec.label)) return Failure{"a window with label `" + spec.label + "` already exists"};
  // Later views share the first one's web process: one process serves every window.
  WebKitWebView* related = nullptr;
  for (const auto& [label, w] : windows_) {
    if (!w->closing) related = w->view;
  }
#ifdef NORVANE_TEST_CONTROL
  // Lets the memory benchmark weigh a web process of each window's own.
  if (const char* own = std::getenv("NORVANE_WEB_PROCESS_PER_WINDOW"); own && *own == '1') related = nullptr;
#endif
  windows_[spec.label] = std::make_unique<NativeWindow>(*this, spec, web_context(), related);
  return Unit{};
}

std::vector<std::string> GtkPlatform::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) {
    if (!w->closing) labels.push_back(label);
  }
  return labels;
}

WebKitWebView* GtkPlatform::view_of(const std::string& label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() || it->second->closing ? nullptr : it->second->view;
}

NativeWindow* GtkPlatform::window_of(const std::string& label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() || it->second->closing ? nullptr : it->second.get();
}

bool GtkPlatform::focus_window(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end() || it->second->closing) return false;
  gtk_window_present(GTK_WINDOW(it->second->window));
  gtk_widget_grab_focus(GTK_WIDGET(it->second->view));
  return true;
}

bool GtkPlatform::destroy_window(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end() || it->second->closing) return false;
  it->second->closing = true;
  gtk_widget_hide(it->second->window);
  // The caller may be this window's own command, still inside its web view's
  // callback: destroy the view only once that callback has returned.
  GtkWidget* window = it->second->window;
  g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer w) -> gboolean {
    gtk_widget_destroy(GTK_WIDGET(w));
    return G_SOURCE_REMOVE;
  }, g_object_ref(window), g_object_unref);
  return true;
}

void GtkPlatform::forget(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // Keep the record alive until the end of this call; its handlers are still on the stack.
  std::unique_ptr<NativeWindow> gone = std::move(it->second);
  windows_.erase(it);
  app_->window_destroyed(WindowRef{label});
  g_idle_add_full(G_PRIORITY_LOW, [](gpointer p) -> gboolean {
    delete static_cast<NativeWindow*>(p);
    return G_SOURCE_REMOVE;
  }, gone.release(), nullptr);
}

void GtkPlatform::request_close(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end() || it->second->closing) return;
  // A page whose web process died can neither save nor answer: let such a window go.
  if (it->second->page_dead || app_->close_requested(WindowRef{label})) destroy_window(label);
}

bool GtkPlatform::set_title(const std::string& label, const std::string& title) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  gtk_window_set_title(GTK_WINDOW(it->second->window), valid_utf8(title).c_str());
  return true;
}

namespace {

using SharedTexts = std::shared_ptr<const LongTexts>;

// A GVariant string that reads the text in place, keeping the texts alive as long as it lives.
GVariant* text_variant(const std::string& text, const SharedTexts& texts) {
  GBytes* bytes = g_bytes_new_with_free_func(
      text.c_str(), text.size() + 1, [](gpointer kept) { delete static_cast<SharedTexts*>(kept); },
      new SharedTexts(texts));
  GVariant* value = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return value;
}

// A GVariant string ends at its first NUL: a text holding one travels inside the JSON.
bool texts_hold_nul(const LongTexts& texts) {
  return std::any_of(texts.begin(), texts.end(),
                     [](const LongText& t) { return t.text.find('\0') != std::string::npos; });
}

}  // namespace

bool GtkPlatform::deliver_event(const std::string& label, const std::string& name, const std::string& payload_json,
                                const SharedTexts& texts) {
  WebKitWebView* view = view_of(label);
  if (!view) return false;
  // Name, payload and texts travel as values, never pasted into the script's source; the
  // texts as arguments of their own (t0, t1, …), beside the JSON, which names their places.
  const bool beside = !texts->empty() && !texts_hold_nul(*texts);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "n", "s", valid_utf8(name).c_str());
  std::string call = "if (window.__norvaneDeliver) window.__norvaneDeliver(n, p";
  if (beside) {
    g_variant_dict_insert(&args, "p", "s", valid_utf8(payload_json).c_str());
    g_variant_dict_insert(&args, "l", "s", places_json(*texts).c_str());
    call += ", l, [";
    for (std::size_t i = 0; i < texts->size(); ++i) {
      const std::string arg = "t" + std::to_string(i);
      g_variant_dict_insert_value(&args, arg.c_str(), text_variant((*texts)[i].text, texts));
      call += (i > 0 ? ", " : "") + arg;
    }
    call += "]";
  } else {
    g_variant_dict_insert(&args, "p", "s", valid_utf8(json_text_with_texts(payload_json, *texts)).c_str());
  }
  call += ");";
  webkit_web_view_call_async_javascript_function(view, call.c_str(), -1, g_variant_dict_end(&args), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
  return true;
}

void GtkPlatform::post_to_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer p) -> gboolean {
    (*static_cast<std::function<void()>*>(p))();
    return G_SOURCE_REMOVE;
  }, heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void GtkPlatform::post_delayed(unsigned delay_ms, std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, [](gpointer p) -> gboolean {
    (*static_cast<std::function<void()>*>(p))();
    return G_SOURCE_REMOVE;
  }, heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void GtkPlatform::run() {
  if (!initialised_) {
    // Looked up beside GTK's own start, for the first window's page to have before it lays out.
    font_stacks_ = std::async(std::launch::async, [css = page_style_sheet(app_->context().page_files)] {
      return font_stacks_without(css, missing_font_families(font_families_named(css)));
    }).share();
    // The first window's start-up script (a launch file is read into it) and the program's
    // icons are made on workers too, so that neither holds up the first page's load.
    if (const auto& windows = app_->context().config.windows; !windows.empty()) {
      first_label_ = windows.front().label;
      first_script_ = std::async(std::launch::async, [this, stacks = font_stacks_] {
        return host_script_for(*app_, first_label_, stacks.get());
      });
    }
    auto icons = std::async(std::launch::async, decode_window_icons,
                            std::cref(app_->context().default_window_icon_pngs));
    // GTK starts only here, after the single-instance guard let this process run.
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "norvane: cannot open the display\n");
      std::_Exit(1);
    }
    initialised_ = true;
    apply_default_window_icon(icons.get());
    start_test_control(*this);
  }
  gtk_main();
}

const std::map<std::string, std::string>& GtkPlatform::font_stacks() {
  static const std::map<std::string, std::string> none;
  return font_stacks_.valid() ? font_stacks_.get() : none;
}

std::string GtkPlatform::host_script(const std::string& label) {
  if (first_script_.valid() && label == first_label_) return first_script_.get();
  return host_script_for(*app_, label, font_stacks());
}

void GtkPlatform::quit() { gtk_main_quit(); }

}  // namespace norvane::gtk

namespace norvane {

std::unique_ptr<Platform> make_desktop_platform() { return std::make_unique<gtk::GtkPlatform>(); }

}  // namespace norvane

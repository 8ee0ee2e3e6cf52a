/*
 * Decodes PNG byte strings into pixbufs this code owns, then hands them to GTK as the default icon
 * list for windows; decoding and applying are separate steps.
 */
#include "framework/gtk/window_icon.hpp"

#include <gtk/gtk.h>

namespace norvane::gtk {

WindowIcons decode_window_icons(const std::vector<std::string>& pngs) {
  WindowIcons icons;
  for (const std::string& png : pngs) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    const bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                            png.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
      // The pixbuf belongs to the loader, which is unreferenced at the end of this iteration, so
      // an extra reference is taken for the unique_ptr to own.
      icons.emplace_back(GDK_PIXBUF(g_object_ref(pixbuf)));
    }
  }
  return icons;
}

void apply_default_window_icon(const WindowIcons& icons) {
  if (icons.empty()) return;
  GList* list = nullptr;
  for (const auto& icon : icons) list = g_list_append(list, icon.get());
  gtk_window_set_default_icon_list(list);  // takes its own references
  g_list_free(list);
}

}  // namespace norvane::gtk

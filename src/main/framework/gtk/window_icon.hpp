// The program icon that every window shows.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>
#include <vector>

namespace norvane::gtk {

struct PixbufUnref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using WindowIcons = std::vector<std::unique_ptr<GdkPixbuf, PixbufUnref>>;

// The given PNG images decoded; images that cannot be decoded are skipped. Needs no display,
// so that it can run beside GTK's own start.
WindowIcons decode_window_icons(const std::vector<std::string>& pngs);

// Makes the icons the default icon list of every window; with none the desktop's default stays.
void apply_default_window_icon(const WindowIcons& icons);

}  // namespace norvane::gtk

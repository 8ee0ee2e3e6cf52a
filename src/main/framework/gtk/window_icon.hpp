// The program icon that every window shows.
#pragma once

#include <string>
#include <vector>

namespace norvane::gtk {

// Makes the given PNG images the default icon list of every window; images that
// cannot be decoded are skipped, and with none the desktop's default stays.
void apply_default_window_icon(const std::vector<std::string>& pngs);

}  // namespace norvane::gtk

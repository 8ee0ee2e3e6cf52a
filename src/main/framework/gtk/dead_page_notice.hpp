// When a window's web process dies, the page is gone and the window would go on
// showing its last picture as if nothing happened. The window says so in a native
// notice above the view and offers to load the page again.
#pragma once

#include "framework/json.hpp"

#include <gtk/gtk.h>

#include <string>

namespace norvane::gtk {

struct NativeWindow;

inline constexpr const char* kDeadPageText =
    "此窗口的页面已意外停止，显示的内容已过时，未保存的修改已丢失。";
inline constexpr const char* kReloadPageLabel = "重新载入页面";

// The notice for `window`, hidden until show_dead_page_notice; pressing its button
// loads the window's page again and hides it.
GtkWidget* make_dead_page_notice(NativeWindow& window);
void show_dead_page_notice(NativeWindow& window);
void hide_dead_page_notice(NativeWindow& window);

// What the notice shows, for tests: null while hidden, else {text, button: {label,
// x, y}} with the button's centre in the window's coordinates.
Json describe_dead_page_notice(const NativeWindow& window);

}  // namespace norvane::gtk

// The main window as the configuration describes it. Apart from the rest of the
// context, which carries the page files: every system's command core needs it.
#include "app/context/app_context.hpp"

namespace norvane {

WindowSpec main_window_spec() {
  WindowSpec w;
  w.label = "main";
  w.url = "index.html";
  w.title = "未命名 — Norvane Markdown";
  w.width = 1380;
  w.height = 880;
  w.min_width = 860;
  w.min_height = 520;
  return w;
}

}  // namespace norvane

// The one web context every window's view lives in: its persistent data store and
// the handler that serves the embedded page files on the program's own origin.
#pragma once

#include "framework/application.hpp"

#include <webkit2/webkit2.h>

namespace norvane::gtk {

WebKitWebContext* make_web_context(App& app);

}  // namespace norvane::gtk

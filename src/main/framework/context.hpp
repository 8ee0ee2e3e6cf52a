// The application context: everything fixed about the program, built once at
// start-up and only read afterwards.
#pragma once

#include "framework/json.hpp"
#include "framework/page_files.hpp"
#include "framework/permissions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre, build;
  // Parses "MAJOR.MINOR.PATCH[-pre][+build]"; none for anything else.
  static std::optional<SemanticVersion> parse(std::string_view text);
  std::string text() const;
};

struct PackageInfo {
  SemanticVersion version;
};

// A window as the configuration or a command describes it; sizes in logical pixels.
struct WindowSpec {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  int width = 800, height = 600;
  std::optional<int> min_width, min_height;
  bool resizable = true, decorations = true, focus = true, visible = true, center = false;
};

struct Config {
  std::string identifier;
  std::vector<WindowSpec> windows;
  Json plugins = Json::object();  // plug-in settings by name, keys in insertion order
};

struct AppContext {
  Config config;
  PageFiles page_files;
  // The program icon at every size it carries, as PNG files; may be empty.
  std::vector<std::string> default_window_icon_pngs;
  PackageInfo package;
  Permissions permissions;
};

}  // namespace norvane

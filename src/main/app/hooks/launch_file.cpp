#include "app/hooks/launch_file.hpp"

#include "app/commands/folders.hpp"
#include "framework/files.hpp"
#include "framework/once.hpp"
#include "framework/single_instance.hpp"

namespace norvane {
namespace {

OnceFlag launch_file_flag;

void announce(App& app, const std::string& path) {
  // The page gets the argument as typed: not made absolute, not normalised.
  broadcast_event(app, "open-external", Json(valid_utf8(path)));
}

// A relative path names a file below the folder of the launch that named it, not
// below this instance's own folder.
std::string resolved_against(const std::string& cwd, const std::string& path) {
  if (cwd.empty() || path.empty() || path.front() == '/') return path;
  return path_join(cwd, path);
}

}  // namespace

void page_load_hook(App& app, const WindowRef&, PageLoadStage stage) {
  if (stage != PageLoadStage::Finished || launch_file_flag.complete()) return;
  run_once(launch_file_flag, [&app] { open_launch_file(app, command_line_arguments()); });
}

void open_launch_file(App& app, const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (path_is_file(args[i])) {
      announce(app, args[i]);
      return;
    }
  }
}

void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd) {
  const auto main = window_by_label(app, "main");
  if (!main) return;
  set_focus(app, *main);
  // Only the later launch's first argument counts; the page reads the very path
  // that was tested.
  if (args.size() < 2) return;
  const std::string path = resolved_against(cwd, args[1]);
  if (path_is_file(path)) announce(app, path);
}

}  // namespace norvane

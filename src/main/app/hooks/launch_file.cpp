#include "app/hooks/launch_file.hpp"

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

void on_second_instance(App& app, const std::vector<std::string>& args, const std::string&) {
  const auto main = window_by_label(app, "main");
  if (!main) return;
  set_focus(app, *main);
  // Only the later launch's first argument counts; a relative path is tested
  // against this instance's working directory, as the page will read it.
  if (args.size() >= 2 && path_is_file(args[1])) announce(app, args[1]);
}

}  // namespace norvane

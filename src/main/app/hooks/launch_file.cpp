#include "app/hooks/launch_file.hpp"

#include "app/commands/folders.hpp"
#include "app/commands/records.hpp"
#include "app/commands/text_files.hpp"
#include "framework/files.hpp"
#include "framework/once.hpp"
#include "framework/single_instance.hpp"

#include <optional>

namespace norvane {
namespace {

OnceFlag launch_file_flag;

// A launch file up to this size travels in the start-up facts as the record its read gives, so
// that the page shows it while it starts, with no round trip. Reading it and writing the script
// costs the host about 2 ms per 100 KB before the window's page is asked for, and the record stays
// in the start-up script until the first load has finished; a larger file, or one that cannot be
// read, is read on the page's request as any other.
constexpr std::uint64_t kLaunchRecordMaxBytes = 1024 * 1024;

// The record `read_text_file` answers for `path`, when it is read successfully within the size.
std::optional<Json> launch_record(const std::string& path) {
  FileResult read = read_file_result(path, kLaunchRecordMaxBytes);
  if (!read.ok) return std::nullopt;
  return Json::parse(answer_value_text(file_result_answer(std::move(read))));
}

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

// The first start-up argument that names a regular file.
const std::string* first_file_argument(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (path_is_file(args[i])) return &args[i];
  }
  return nullptr;
}

void announce_launch_file_once(App& app) {
  run_once(launch_file_flag, [&app] { open_launch_file(app, command_line_arguments()); });
}

}  // namespace

void page_load_hook(App& app, const WindowRef&, PageLoadStage stage) {
  if (stage == PageLoadStage::Finished) announce_launch_file_once(app);
}

void launch_file_listen_hook(App& app, const WindowRef& window, const std::string& event) {
  if (window.label == "main" && event == "open-external") announce_launch_file_once(app);
}

void open_launch_file(App& app, const std::vector<std::string>& args) {
  if (const std::string* file = first_file_argument(args)) announce(app, *file);
}

bool launch_file_coming(const WindowRef& window, const std::vector<std::string>& args) {
  // The announcement reaches the pages once "main" listens for it, at the latest at the first
  // finished load: at start-up only window "main" exists, and once announced nothing more is coming.
  return window.label == "main" && !launch_file_flag.complete() && first_file_argument(args) != nullptr;
}

Json launch_file_facts_for(const WindowRef& window, const std::vector<std::string>& args) {
  if (!launch_file_coming(window, args)) return {{"launchFile", false}};
  // The path as it will be announced, so that the page can read the file while it starts,
  // or open it at once from the record read here.
  const std::string& path = *first_file_argument(args);
  Json facts = {{"launchFile", true}, {"launchPath", valid_utf8(path)}};
  if (auto record = launch_record(path)) facts["launchRecord"] = std::move(*record);
  return facts;
}

Json launch_file_facts(const App&, const WindowRef& window) {
  return launch_file_facts_for(window, command_line_arguments());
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

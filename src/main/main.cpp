// Start-up: assembles the application in its fixed order and runs it.
#include "app/commands/dispatcher.hpp"
#include "app/context/app_context.hpp"
#include "app/hooks/close_request.hpp"
#include "app/hooks/launch_file.hpp"
#include "app/update/updater_plugin.hpp"
#include "app/windows/editor_windows.hpp"
#include "framework/dialogs.hpp"
#include "framework/embedded.hpp"
#include "framework/fault.hpp"
#include "framework/single_instance.hpp"

#include <optional>

namespace {

#ifdef NORVANE_TEST_CONTROL
// The test variant tells the pages what each later launch handed over, so that
// tests can check it arrived unchanged.
void on_second_instance_reported(norvane::App& app, const std::vector<std::string>& args,
                                 const std::string& cwd) {
  norvane::Json list = norvane::Json::array();
  for (const auto& a : args) list.push_back(norvane::valid_utf8(a));
  norvane::broadcast_event(app, "test:second-instance", {{"args", list}, {"cwd", norvane::valid_utf8(cwd)}});
  norvane::on_second_instance(app, args, cwd);
}
#define NORVANE_SECOND_INSTANCE on_second_instance_reported
#else
#define NORVANE_SECOND_INSTANCE norvane::on_second_instance
#endif

// Every page load reaches both the launch file and the record of the editor windows.
void on_page_load(norvane::App& app, const norvane::WindowRef& window, norvane::PageLoadStage stage) {
  norvane::editor_windows_page_load(app, window, stage);
  norvane::page_load_hook(app, window, stage);
}

}  // namespace

int main() {
  using namespace norvane;
  AppBuilder builder;
  builder.plugin(make_dialog_plugin())
      .on_page_load(on_page_load)
      .plugin(make_single_instance_plugin(NORVANE_SECOND_INSTANCE))
      .plugin(make_updater_plugin())
      .invoke_handler(command_dispatcher)
      .on_window_event(close_requested_hook)
      .on_window_event(editor_windows_window_event)
      .on_listen(editor_windows_listen);

  std::optional<AppContext> context;
  run_on_thread_with_stack(8u << 20, [&] { context = build_app_context(PageFiles(page_file_table())); });

  auto app = builder.build(std::move(*context));
  app->run();
}

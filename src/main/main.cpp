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

#include <cstdlib>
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

// The test variant can be pointed at a test update server without touching the
// compiled-in configuration.
norvane::UpdaterOptions test_update_options() {
  norvane::UpdaterOptions options;
  if (const char* endpoint = std::getenv("NORVANE_TEST_UPDATE_ENDPOINT")) options.endpoint_override = endpoint;
  if (const char* pubkey = std::getenv("NORVANE_TEST_UPDATE_PUBKEY")) options.pubkey_override = pubkey;
  if (const char* ca = std::getenv("NORVANE_TEST_CA_FILE")) options.extra_ca_file = ca;
  return options;
}
#define NORVANE_UPDATE_OPTIONS test_update_options()
#else
#define NORVANE_SECOND_INSTANCE norvane::on_second_instance
#define NORVANE_UPDATE_OPTIONS norvane::UpdaterOptions()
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
      .on_page_facts(launch_file_facts)
      .plugin(make_single_instance_plugin(NORVANE_SECOND_INSTANCE))
      .plugin(make_updater_plugin(NORVANE_UPDATE_OPTIONS))
      .invoke_handler(command_dispatcher)
      .on_window_event(close_requested_hook)
      .on_window_event(editor_windows_window_event)
      .on_listen(editor_windows_listen)
      .on_listen(close_listener_hook)
      .on_listen(launch_file_listen_hook);

  std::optional<AppContext> context;
  run_on_thread_with_stack(8u << 20, [&] { context = build_app_context(PageFiles(page_file_table())); });

  auto app = builder.build(std::move(*context));
  app->run();
}

// The single-instance guard on Windows: the first launch of the identifier in the
// user's session runs; a later one hands its command line and working directory
// over and ends with status 0 before any window exists.
#include "framework/single_instance.hpp"

#include "framework/win32/instance_guard.hpp"
#include "framework/win32/wide.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace norvane {
namespace {

class SingleInstancePlugin : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

  std::string name() const override { return "single-instance"; }

  void setup(App& app) override {
    const std::string& id = app.context().config.identifier;
    if (!win32::claim_instance(id)) {
      const bool handed = win32::hand_over(id, {command_line_arguments(), win32::current_directory()},
                                           std::chrono::seconds(10));
      if (!handed) std::fprintf(stderr, "norvane: the running instance did not answer\n");
      ExitProcess(handed ? 0 : 1);
    }
    const bool listening = win32::listen_for_later_launches(id, [this, &app](handover::Message m) {
      app.on_main([this, &app, m = std::move(m)] { callback_(app, m.args, m.cwd); });
    });
    if (!listening) std::fprintf(stderr, "norvane: cannot listen for later launches\n");
  }

 private:
  SecondInstanceCallback callback_;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstancePlugin>(std::move(callback));
}

std::vector<std::string> command_line_arguments() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; argv != nullptr && i < count; ++i) args.push_back(win32::narrow(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace norvane

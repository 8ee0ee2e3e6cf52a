/*
 * Provides the updater as an application plug-in. At setup it reads the "updater" member of the
 * configuration's plugins into an UpdaterConfig. It then stores a new update runtime, made from
 * the options given to make_updater_plugin, in the application's services, replacing whatever
 * runtime was there.
 */
#include "app/update/updater_plugin.hpp"

#include "app/update/update_runtime.hpp"
#include "framework/fault.hpp"

namespace norvane {
namespace {

class UpdaterPlugin : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterOptions options) : options_(std::move(options)) {}
  std::string name() const override { return "updater"; }
  void setup(App& app) override {
    const Json& plugins = app.context().config.plugins;
    // A missing entry is passed on as a default-constructed Json.
    config_ = parse_updater_config(plugins.contains("updater") ? plugins["updater"] : Json());
    app.services().updates = make_update_runtime(options_);
  }

 private:
  UpdaterOptions options_;
  UpdaterConfig config_;
};

}  // namespace

UpdaterConfig parse_updater_config(const Json& entry) {
  UpdaterConfig c;
  try {
    // endpoints, pubkey and windows.installMode are all read with at(), so a missing member or a
    // wrong type throws and is reported through fail_fast with the library's message.
    for (const auto& e : entry.at("endpoints")) c.endpoints.push_back(e.get<std::string>());
    c.pubkey = entry.at("pubkey").get<std::string>();
    c.install_mode = entry.at("windows").at("installMode").get<std::string>();
  } catch (const Json::exception& e) {
    fail_fast(std::string("invalid updater configuration: ") + e.what());
  }
  return c;
}

std::unique_ptr<Plugin> make_updater_plugin(UpdaterOptions options) {
  return std::make_unique<UpdaterPlugin>(std::move(options));
}

}  // namespace norvane

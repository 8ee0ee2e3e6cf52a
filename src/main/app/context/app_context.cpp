#include "app/context/app_context.hpp"

#include "framework/embedded.hpp"
#include "program_version.hpp"

namespace norvane {
namespace {

constexpr const char* kUpdateEndpoint = "https://updates.norvane.app/update/latest.json";
// Base64 of the minisign public-key file that update installers are signed against.
// Only the public half lives here; the signing key never enters the repository.
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMzZCMjBDRTFGMDRBOEJENApSV1RVaTBydzRReXlOaVB5Nm04ZzFpa2FFUy9DNHBiYWYyK2ZSdk9NWEl1R3hHb29NQmFlYzhIeQo=";

Config make_config() {
  Config c;
  c.identifier = "com.norvane.markdown";
  c.windows.push_back(main_window_spec());
  Json updater = Json::object();
  updater["endpoints"] = Json::array({kUpdateEndpoint});
  updater["pubkey"] = kUpdatePublicKey;
  updater["windows"] = Json{{"installMode", "passive"}};
  c.plugins["updater"] = std::move(updater);
  return c;
}

// The program icon at every size it carries; the desktop picks the size it needs.
std::vector<std::string> window_icon_pngs() {
  std::vector<std::string> pngs;
  PageFiles icons(host_file_table());
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    if (auto png = icons.get("/icon-" + std::to_string(size) + ".png")) pngs.push_back(std::move(*png));
  }
  return pngs;
}

}  // namespace

Permissions resolved_grants() {
  // The page needs exactly these built-in operations, from every window.
  Permissions p;
  for (const char* op : {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
                         "plugin:event|emit_to", "plugin:window|set_title"}) {
    p.grants[op] = Grant{true, {"*"}};
  }
  return p;
}

AppContext build_app_context(PageFiles page_files) {
  AppContext ctx;
  ctx.config = make_config();
  ctx.default_window_icon_pngs = window_icon_pngs();
  ctx.package.version = *SemanticVersion::parse(kProgramVersion);
  ctx.permissions = resolved_grants();
  ctx.page_files = std::move(page_files);
  return ctx;
}

}  // namespace norvane

// The test program is built without the updater's transfer and signature check (libcurl
// and libsodium come from Debian for Linux only) and without a Windows way to start an
// installer: here all three fail plainly, so that the rest of the command core, the
// dispatcher with its update commands among it, links.
#include "app/update/https_client.hpp"
#include "app/update/minisign.hpp"
#include "framework/installer.hpp"

namespace norvane {

Result<HttpsResponse> https_get(const HttpsRequest&, const PieceReceived&) {
  return Failure{"this build has no HTTPS transfer"};
}

Result<MinisignKey> read_minisign_key(std::string_view) { return Failure{"this build has no signature check"}; }

Result<Unit> verify_minisign(const MinisignKey&, std::string_view, std::string_view) {
  return Failure{"this build has no signature check"};
}

Result<Unit> start_installer(const std::string&, const std::string&, const std::vector<std::string>&) {
  return Failure{"this build cannot start an installer"};
}

}  // namespace norvane

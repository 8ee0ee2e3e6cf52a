// The updater's transport, signature check and installer start on Windows are not
// built yet: Debian ships curl and libsodium for Linux only, and their Windows
// counterparts (WinHTTP, an Ed25519 check, the installer's start) are work of their
// own. Until then every update step fails with a clear text, so no check can claim a
// release and no download can ever be installed unverified.
#include "app/update/https_client.hpp"
#include "app/update/minisign.hpp"
#include "framework/installer.hpp"

namespace norvane {
namespace {

constexpr const char* kUnavailable = "updates are not available in this Windows build";

}  // namespace

Result<HttpsResponse> https_get(const HttpsRequest&, const PieceReceived&) { return Failure{kUnavailable}; }

// The key is taken unread: nothing is ever verified with it (verify_minisign refuses).
Result<MinisignKey> read_minisign_key(std::string_view) { return MinisignKey{}; }

Result<Unit> verify_minisign(const MinisignKey&, std::string_view, std::string_view) {
  return Failure{kUnavailable};
}

Result<Unit> start_installer(const std::string&, const std::string&, const std::vector<std::string>&) {
  return Failure{kUnavailable};
}

}  // namespace norvane

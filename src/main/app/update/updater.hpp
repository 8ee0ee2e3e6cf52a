// The application updater: built from the configuration's "updater" entry, it asks
// the update endpoint for a newer release and downloads and verifies it.
#pragma once

#include "app/update/https_client.hpp"
#include "app/update/minisign.hpp"
#include "app/update/release_description.hpp"
#include "framework/json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace norvane {

inline constexpr std::uint64_t kMaxDescriptionBytes = 1u << 20;    // 1 MiB
inline constexpr std::uint64_t kMaxDownloadBytes = 512u << 20;     // 512 MiB

// How this run of the program reaches the update server, beyond the configuration.
struct UpdaterOptions {
  std::optional<std::string> endpoint_override;
  std::optional<std::string> pubkey_override;
  std::string extra_ca_file;
  HttpsLimits description_limits{20, 30, kMaxDescriptionBytes};
  HttpsLimits download_limits{20, 30, kMaxDownloadBytes};
  UpdateTarget target = this_update_target();
};

class Updater {
 public:
  // The updater for `entry`; fails, before any request, on a missing or non-HTTPS
  // endpoint or a key that cannot be read.
  static Result<Updater> build(const Json& entry, const SemanticVersion& current, const UpdaterOptions& options);

  // None when nothing newer is offered.
  Result<std::optional<Release>> check_for_update() const;

  // The release's file, held in memory and returned only once its signature holds.
  Result<std::string> download_verified(const Release& release, const PieceReceived& pieces) const;

 private:
  Updater() = default;
  std::string user_agent() const;

  std::vector<std::string> endpoints_;
  MinisignKey key_;
  SemanticVersion current_;
  UpdaterOptions options_;
};

// The endpoint with its placeholders filled in, plain or percent-encoded.
std::string fill_endpoint(std::string endpoint, const SemanticVersion& current, const UpdateTarget& target);

}  // namespace norvane

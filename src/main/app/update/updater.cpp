/*
 * Builds an Updater from the configuration entry and the run options, asks its endpoints for a
 * newer release, and downloads and verifies the release file. build fixes the endpoint list,
 * requires HTTPS and reads the minisign key. check_for_update tries the endpoints in order with
 * their placeholders filled, and stops at the first one that answers 204 or with a readable 2xx
 * description. download_verified takes the url and signature from a Release and returns the body
 * only after verify_minisign accepts it with the stored key.
 */
#include "app/update/updater.hpp"

#include "app/update/version_order.hpp"

namespace norvane {
namespace {

std::string percent_encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    // Letters, digits and "-._~" are kept, and every other byte becomes %XX in upper-case hex; for
    // example, "1.0.0+b 1" becomes "1.0.0%2Bb%201".
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains the
  // placeholder is not replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

bool is_https(const std::string& url) {
  return url.size() > 8 && (url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0);
}

}  // namespace

std::string fill_endpoint(std::string endpoint, const SemanticVersion& current, const UpdateTarget& target) {
  // Only current_version is percent-encoded; os, arch and kind go in as they are, and a missing
  // kind becomes "unknown".
  const std::pair<std::string, std::string> values[] = {
      {"current_version", percent_encoded(current.text())},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.installer_kind.value_or("unknown")},
  };
  // Each placeholder is matched as written and in its upper- and lower-case percent-encoded forms;
  // for example, ".../{{target}}/{{arch}}" on Linux x86-64 becomes ".../linux/x86_64".
  for (const auto& [name, value] : values) {
    replace_all(endpoint, "{{" + name + "}}", value);
    replace_all(endpoint, "%7B%7B" + name + "%7D%7D", value);
    replace_all(endpoint, "%7b%7b" + name + "%7d%7d", value);
  }
  return endpoint;
}

Result<Updater> Updater::build(const Json& entry, const SemanticVersion& current, const UpdaterOptions& options) {
  Updater u;
  u.current_ = current;
  u.options_ = options;
  // An endpoint override replaces the configured list entirely. Otherwise, array members that are
  // not strings are skipped without a message.
  if (options.endpoint_override) {
    u.endpoints_.push_back(*options.endpoint_override);
  } else if (entry.is_object() && entry.contains("endpoints") && entry["endpoints"].is_array()) {
    for (const Json& e : entry["endpoints"]) {
      if (e.is_string()) u.endpoints_.push_back(e.get<std::string>());
    }
  }
  if (u.endpoints_.empty()) return Failure{"Updater does not have any endpoints set."};
  // Every endpoint is checked before any request is made, so one non-HTTPS entry fails the whole
  // build.
  for (const std::string& e : u.endpoints_) {
    if (!is_https(e)) return Failure{"The configured updater endpoint must use the `https` protocol: " + e};
  }
  std::string pubkey;
  if (options.pubkey_override) {
    pubkey = *options.pubkey_override;
  } else if (entry.is_object() && entry.contains("pubkey") && entry["pubkey"].is_string()) {
    pubkey = entry["pubkey"].get<std::string>();
  }
  auto key = read_minisign_key(pubkey);
  // The key's error is prefixed so the user can tell which setting failed.
  if (!key.ok()) return Failure{"the configured public key is unusable: " + key.error()};
  u.key_ = key.value();
  return u;
}

std::string Updater::user_agent() const { return "NorvaneMarkdown/" + current_.text(); }

Result<std::optional<Release>> Updater::check_for_update() const {
  // Holds the latest failure, so when every endpoint fails the caller sees the last one's reason.
  std::string last_failure = "Could not fetch a valid release JSON from the remote";
  for (const std::string& endpoint : endpoints_) {
    HttpsRequest request{fill_endpoint(endpoint, current_, options_.target), "application/json", user_agent(),
                         options_.description_limits, options_.extra_ca_file};
    auto response = https_get(request);
    if (!response.ok()) {
      last_failure = response.error();
      continue;
    }
    const long status = response.value().status;
    // 204 means no update, and it ends the search without trying the later endpoints.
    if (status == 204) return std::optional<Release>();
    // Any other non-2xx status moves on to the next endpoint, and resets the message so a
    // transport error from an earlier endpoint is not reported.
    if (status < 200 || status > 299) {
      last_failure = "Could not fetch a valid release JSON from the remote";
      continue;
    }
    auto release = read_release_description(response.value().body, options_.target);
    // A description that a reachable endpoint served but that cannot be read fails at once; the
    // later endpoints are not tried.
    if (!release.ok()) return Failure{release.error()};
    // Only a strictly newer version counts; an equal or older one means no update.
    if (compare_versions(release.value().version, current_) <= 0) return std::optional<Release>();
    return std::optional<Release>(std::move(release.value()));
  }
  return Failure{last_failure};
}

Result<std::string> Updater::download_verified(const Release& release, const PieceReceived& pieces) const {
  HttpsRequest request{release.url, "application/octet-stream", user_agent(), options_.download_limits,
                       options_.extra_ca_file};
  // pieces is handed on to https_get, so progress is reported while the body arrives.
  auto response = https_get(request, pieces);
  if (!response.ok()) return Failure{response.error()};
  const long status = response.value().status;
  if (status < 200 || status > 299) {
    return Failure{"Download request failed with status: " + std::to_string(status)};
  }
  // The signature is checked over the whole body held in memory, so the caller receives bytes only
  // after they are verified.
  auto verified = verify_minisign(key_, release.signature, response.value().body);
  if (!verified.ok()) return Failure{verified.error()};
  return std::move(response.value().body);
}

}  // namespace norvane

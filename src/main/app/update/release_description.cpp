/*
 * Turns the update endpoint's JSON release description into a Release for one target.
 * read_release_description parses the JSON and checks the version, the optional notes and the
 * optional pub_date. It then takes the download from the top-level url and signature or, when a
 * platforms object is present, from the first key of platform_keys(target) whose entry has both.
 * The failure texts built here are passed on unchanged.
 */
#include "app/update/release_description.hpp"

#include "app/update/release_date.hpp"
#include "app/update/version_order.hpp"
#include "framework/json.hpp"

namespace norvane {
namespace {

bool has_text(const Json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string();
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text = "[";
  // Each key is written in its JSON text form, and the keys are separated by a comma and a space
  // inside square brackets.
  for (std::size_t i = 0; i < keys.size(); ++i) text += (i ? ", " : "") + to_json_text(Json(keys[i]));
  return text + "]";
}

// Fills url and signature from `entry`, or says which one is missing.
std::optional<std::string> take_download(const Json& entry, Release& release) {
  // url is checked before signature, so an entry lacking both reports url. The release is written
  // only when both are present, so a rejected entry leaves it untouched.
  if (!has_text(entry, "url")) return "the `url` field was not set on the updater response";
  if (!has_text(entry, "signature")) return "the `signature` field was not set on the updater response";
  release.url = entry["url"].get<std::string>();
  release.signature = entry["signature"].get<std::string>();
  return std::nullopt;
}

std::optional<std::string> pick_platform(const Json& platforms, const UpdateTarget& target, Release& release) {
  if (!platforms.is_object()) return "invalid type: `platforms` is not an object";
  const auto keys = platform_keys(target);
  std::optional<std::string> incomplete;
  // Keys are tried in order. A present but incomplete entry does not stop the search, but if no
  // later key is complete, the first such message is returned instead of a not-found message.
  for (const std::string& key : keys) {
    if (!platforms.contains(key)) continue;
    const auto missing = take_download(platforms[key], release);
    if (!missing) return std::nullopt;
    if (!incomplete) incomplete = missing;
  }
  if (incomplete) return incomplete;
  // A single key and a list of fallback keys get differently worded not-found messages.
  if (keys.size() == 1) {
    return "the platform `" + keys[0] + "` was not found in the response `platforms` object";
  }
  return "None of the fallback platforms `" + joined(keys) + "` were found in the response `platforms` object";
}

}  // namespace

// Chosen at compile time. Any other processor gives "unknown", and installer_kind is left empty
// here, so platform_keys yields a single key for this target.
UpdateTarget this_update_target() {
#if defined(_WIN32)
  const char* os = "windows";
#elif defined(__APPLE__)
  const char* os = "darwin";
#else
  const char* os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  const char* arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  const char* arch = "aarch64";
#else
  const char* arch = "unknown";
#endif
  return {os, arch, std::nullopt};
}

std::vector<std::string> platform_keys(const UpdateTarget& target) {
  const std::string base = target.os + "-" + target.arch;
  // For example, os "linux", arch "x86_64" and kind "k" give "linux-x86_64-k" and then
  // "linux-x86_64".
  if (target.installer_kind) return {base + "-" + *target.installer_kind, base};
  return {base};
}

Result<Release> read_release_description(const std::string& body, const UpdateTarget& target) {
  Json doc;
  try {
    doc = Json::parse(body);
  } catch (const Json::exception& e) {
    // A parse error returns the JSON library's own message.
    return Failure{e.what()};
  }
  if (!doc.is_object()) return Failure{"invalid type: the release description is not a JSON object"};
  if (!doc.contains("version")) return Failure{"missing field `version`"};
  if (!doc["version"].is_string()) return Failure{"invalid type: `version` is not a string"};
  const std::string version_text = doc["version"].get<std::string>();
  const auto version = parse_release_version(version_text);
  if (!version) return Failure{"invalid value for `version`: " + version_text};

  Release release;
  release.version = *version;
  // notes and pub_date may be absent or null; any other non-string value fails.
  if (doc.contains("notes") && !doc["notes"].is_null()) {
    if (!doc["notes"].is_string()) return Failure{"invalid type: `notes` is not a string"};
    release.notes = doc["notes"].get<std::string>();
  }
  if (doc.contains("pub_date") && !doc["pub_date"].is_null()) {
    const Json& date = doc["pub_date"];
    // A non-string pub_date and unparseable date text fail alike, with the value echoed back as
    // JSON text.
    const auto seconds = date.is_string() ? parse_rfc3339(date.get<std::string>()) : std::nullopt;
    if (!seconds) return Failure{"invalid value for `pub_date`: " + to_json_text(date)};
    release.pub_date = seconds;
  }
  // Whether a platforms key exists decides the path; when it does, top-level url and signature are
  // not read.
  const auto missing = doc.contains("platforms") ? pick_platform(doc["platforms"], target, release)
                                                 : take_download(doc, release);
  if (missing) return Failure{*missing};
  return release;
}

}  // namespace norvane

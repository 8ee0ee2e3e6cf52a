// The release description that the update endpoint serves, and the choice of the
// download for this platform.
#pragma once

#include "framework/context.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

// What the program is built for: operating system, processor and, when it carries
// one, the kind of installer it was installed with.
struct UpdateTarget {
  std::string os;
  std::string arch;
  std::optional<std::string> installer_kind;
};

// The target of this build.
UpdateTarget this_update_target();

struct Release {
  SemanticVersion version;
  std::string notes;
  std::optional<std::int64_t> pub_date;  // seconds since the Unix epoch
  std::string url;
  std::string signature;  // Base64 of a minisign signature file
};

// The platform keys tried in order: "{os}-{arch}-{kind}" first when there is a kind,
// then "{os}-{arch}".
std::vector<std::string> platform_keys(const UpdateTarget& target);

// Reads a description (JSON text) and picks the download for `target`. A pure
// function of its inputs; failures carry the texts the user is shown.
Result<Release> read_release_description(const std::string& body, const UpdateTarget& target);

}  // namespace norvane

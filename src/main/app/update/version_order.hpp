// Semantic-version order of releases: which of two versions is newer.
#pragma once

#include "framework/context.hpp"

#include <optional>
#include <string_view>

namespace norvane {

// A release's version, checked strictly: numeric parts without leading zeros,
// identifiers of letters, digits and hyphens, none empty. None for anything else.
std::optional<SemanticVersion> parse_release_version(std::string_view text);

// Negative, zero or positive as `a` orders before, equal to or after `b`. A
// pre-release orders before its release; build metadata plays no part.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace norvane

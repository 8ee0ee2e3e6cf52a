/*
 * Validates release version text and orders versions by semantic-version precedence.
 * parse_release_version builds on SemanticVersion::parse, then checks the pre-release and build
 * parts identifier by identifier. compare_versions compares major, minor and patch numerically,
 * then the dot-separated pre-release identifiers, and ignores build metadata. Both use split_dots,
 * which keeps empty parts so validation can reject them.
 */
#include "app/update/version_order.hpp"

#include <algorithm>
#include <vector>

namespace norvane {
namespace {

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = text.find('.', start);
    // Empty pieces are kept: "a..b" gives "a", "" and "b", and a trailing dot gives a final empty
    // part.
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  for (const std::string_view id : split_dots(text)) {
    if (id.empty()) return false;
    for (const char c : id) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    // A leading zero is rejected only in purely numeric identifiers, and only in the pre-release
    // part: "01" fails there but passes as build metadata, and "0a" passes in both.
    if (numeric_without_leading_zero && is_digits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

int compare_identifier(std::string_view a, std::string_view b) {
  const bool an = is_digits(a), bn = is_digits(b);
  if (an && bn) {
    // Numeric identifiers are compared as text without conversion: with no leading zeros the
    // shorter is smaller, and equal lengths compare digit by digit. So "9" < "10", and very long
    // values cannot overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (an != bn) return an ? -1 : 1;  // numeric identifiers order before alphanumeric ones
  const int c = a.compare(b);
  // Alphanumeric identifiers compare byte by byte in ASCII order, so "alpha" < "beta" and "RC" <
  // "rc".
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<SemanticVersion> parse_release_version(std::string_view text) {
  auto v = SemanticVersion::parse(text);
  if (!v) return std::nullopt;
  if (!v->pre.empty() && !valid_identifiers(v->pre, true)) return std::nullopt;
  if (!v->build.empty() && !valid_identifiers(v->build, false)) return std::nullopt;
  // A "+" inside the pre-release part, or a second "+", was taken as build metadata.
  if (v->build.find('+') != std::string::npos) return std::nullopt;
  return v;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A version without a pre-release ranks above the same version with one, so 1.0.0 > 1.0.0-rc.1.
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() == b.pre.empty()) return 0;
    return a.pre.empty() ? 1 : -1;
  }
  const auto pa = split_dots(a.pre), pb = split_dots(b.pre);
  for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    if (const int c = compare_identifier(pa[i], pb[i]); c != 0) return c;
  }
  // When all shared identifiers are equal, the longer list ranks higher: 1.0.0-alpha <
  // 1.0.0-alpha.1.
  if (pa.size() == pb.size()) return 0;
  return pa.size() < pb.size() ? -1 : 1;
}

}  // namespace norvane

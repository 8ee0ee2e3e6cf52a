/*
 * Decides whether a page may call a command. Commands that begin with "plugin:" must have a grant
 * in the table, must come from the own origin when the grant asks for it, and must come from a
 * window whose label matches one of the grant's glob patterns. Any other command passes only for
 * the own origin. The result is an empty string to allow the call, or the rejection text.
 */
#include "framework/permissions.hpp"

namespace norvane {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy matching that backtracks to the last "*". For pattern "a*c" and text "abc": "a"
  // matches; then "*" sets star=1 and mark=1; "c" fails on "b", so the star takes one more
  // character and t=2; then "c" matches.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string check_permission(const Permissions& permissions, std::string_view command,
                             const Caller& caller) {
  const std::string denied = "Command " + std::string(command) + " not allowed by ACL";
  // rfind at position 0 is a prefix test.
  const bool builtin = command.rfind("plugin:", 0) == 0;
  // The program has no permission manifest of its own: its commands pass for its own page.
  if (!builtin) return caller.own_origin ? std::string() : denied;
  const auto it = permissions.grants.find(command);
  if (it == permissions.grants.end()) return denied;
  const Grant& grant = it->second;
  // A local-only grant refuses a foreign origin before any window pattern is tried.
  if (grant.local_only && !caller.own_origin) return denied;
  for (const auto& pattern : grant.window_patterns) {
    if (glob_match(pattern, caller.window_label)) return {};
  }
  // No pattern matched the label, which includes a grant with an empty pattern list.
  return denied;
}

}  // namespace norvane

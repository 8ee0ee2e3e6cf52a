// Which built-in operations ("plugin:group|operation") pages may call.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

struct Grant {
  bool local_only = true;                    // only pages served from the program's own origin
  std::vector<std::string> window_patterns;  // glob patterns over window labels
};

struct Permissions {
  std::map<std::string, Grant, std::less<>> grants;  // full operation name -> grant
};

// Where a page call came from, as far as the gate needs to know.
struct Caller {
  std::string window_label;
  bool own_origin = false;  // the calling page is the program's own, in its top frame
};

// The text of the rejection, or empty when the call may go on.
std::string check_permission(const Permissions& permissions, std::string_view command,
                             const Caller& caller);

// Matches a label against a glob pattern with "*" and "?".
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace norvane

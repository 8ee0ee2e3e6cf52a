// Failure texts of system calls, the same whatever language the user runs in.
#pragma once

#include "framework/result.hpp"

#include <string>
#include <string_view>

namespace norvane {

// The system's message for `code` in the fixed C locale, then " (os error N)".
std::string os_error_text(int code);

// The failure of the call that just set errno.
Failure last_os_failure();

// A path holding a NUL character cannot reach the system without being cut short.
bool holds_nul(std::string_view path);
Failure nul_in_path_failure();

}  // namespace norvane

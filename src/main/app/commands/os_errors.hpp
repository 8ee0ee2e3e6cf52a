// Failure texts of system calls, the same whatever language the user runs in; the
// platform's file-system service forms them.
#pragma once

#include "framework/fs.hpp"

namespace norvane {

using fs::holds_nul;
using fs::last_os_failure;
using fs::nul_in_path_failure;
using fs::os_error_text;

}  // namespace norvane

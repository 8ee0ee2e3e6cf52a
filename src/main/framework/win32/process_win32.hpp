// Starting a program on Windows the standard way: found by the usual search, its
// arguments joined into one command line, not waited for.
#pragma once

#include "framework/result.hpp"

#include <string>
#include <vector>

namespace norvane::win32 {

// The command line for `program` and `args`, each quoted when it is empty or holds a
// blank or a tab, with the backslashes before a quote doubled, as the C runtime
// splits it back.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args);

// Starts `program` (a file name, found by the system's search) with `args` and lets
// it run on its own; the failure's text when it cannot be started.
Result<Unit> start_process(const std::wstring& program, const std::vector<std::wstring>& args);

}  // namespace norvane::win32

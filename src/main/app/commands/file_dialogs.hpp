// The open and save commands that let the user pick the file in a native dialog.
#pragma once

#include "framework/invocation.hpp"

namespace norvane {

// The name an untitled document is first saved under.
inline constexpr const char* kUntitledFileName = "未命名.md";

void open_file_dialog_command(Invocation& inv);
void save_file_command(Invocation& inv);

}  // namespace norvane

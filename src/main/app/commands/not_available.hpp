// The answer of a command that this build does not carry out yet.
#pragma once

#include "framework/invocation.hpp"

#include <string>
#include <string_view>

namespace norvane {

std::string not_available_text(std::string_view command);

// Rejects `inv` with not_available_text of its name.
void reject_not_available(Invocation& inv);

}  // namespace norvane

// Lower-casing by the full Unicode mapping, for comparing and matching names
// without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace norvane {

// `text` (valid UTF-8) lower-cased by the full mapping: U+0130 becomes two
// characters, and a capital sigma at the end of a word becomes the final sigma.
std::string lower_case_full(std::string_view text);

}  // namespace norvane

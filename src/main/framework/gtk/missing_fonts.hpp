// Which font families this machine lacks, as the web engine sees it.
#pragma once

#include <string>
#include <vector>

namespace norvane::gtk {

// The families among `families` that the web engine would find no font for. It takes
// fontconfig's answer for a family only when that answer is the family itself (after the
// user's configuration) or a font the configuration binds to it strongly; any other answer
// is a stand-in it refuses, going on to the stack's next family. Thread-safe.
std::vector<std::string> missing_font_families(const std::vector<std::string>& families);

}  // namespace norvane::gtk

// The page's font stacks (its `--font-*` custom properties) and the families they name. The
// host checks those families against the fonts installed here, and the injected script sets
// the stacks without the missing ones on the page's root before anything is laid out: the
// fonts shown stay the same (the engine skips a missing family anyway), but each missing one
// costs a search of every installed font again for each new size and weight of text.
#pragma once

#include "framework/page_files.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// The families named in the `--font-*` custom properties of `css`, each once (ASCII case
// ignored), in the order first named. Generic families (`serif`, `monospace`, ...), CSS-wide
// keywords, values built with functions (`var()`) and names with escapes are left out: they
// are never called missing.
std::vector<std::string> font_families_named(std::string_view css);

// Each `--font-*` custom property of `css` without the families in `missing` (ASCII case
// ignored), its other entries as written, in order: only those that lose an entry and keep at
// least one, and only where every declaration of the property gives the same stack.
std::map<std::string, std::string> font_stacks_without(std::string_view css, const std::vector<std::string>& missing);

// The page's style sheet ("/style.css"); empty without one.
std::string page_style_sheet(const PageFiles& files);

}  // namespace norvane

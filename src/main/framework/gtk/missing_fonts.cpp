#include "framework/gtk/missing_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <memory>

namespace norvane::gtk {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const char* text(const FcChar8* s) { return reinterpret_cast<const char*>(s); }
const FcChar8* fc_text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// The pattern fontconfig matches for `family`, with the user's configuration applied.
Pattern configured(const std::string& family) {
  Pattern p(FcPatternCreate());
  FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);  // the engine never uses bitmap fonts
  FcPatternAddString(p.get(), FC_FAMILY, fc_text(family));
  FcConfigSubstitute(nullptr, p.get(), FcMatchPattern);
  FcDefaultSubstitute(p.get());
  return p;
}

// fontconfig's own generic names, which the engine takes whatever fontconfig answers for.
bool generic(const std::string& family) {
  for (const char* name : {"sans", "sans serif", "sans-serif", "serif", "mono", "monospace", "cursive", "fantasy"}) {
    if (g_ascii_strcasecmp(family.c_str(), name) == 0) return true;
  }
  return false;
}

// True when the configured pattern `asked` for `family` takes the font family `other` for it: the
// name itself, a font the configuration puts in its place or ahead of it (as it prefers Cantarell
// for `system-ui`), or one it binds to it strongly (as it binds metric-compatible fonts to the
// families they stand in for); not a fallback it merely appends after the name.
bool stands_for(const FcPattern* asked, const std::string& family, const char* other) {
  FcValue value;
  FcValueBinding binding;
  bool ahead = true;
  for (int i = 0; FcPatternGetWithBinding(asked, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (value.type != FcTypeString) continue;
    if (g_ascii_strcasecmp(text(value.u.s), other) == 0 && (ahead || binding != FcValueBindingWeak)) return true;
    if (g_ascii_strcasecmp(text(value.u.s), family.c_str()) == 0) ahead = false;
  }
  return false;
}

bool installed(const std::string& family) {
  if (generic(family)) return true;
  const Pattern asked = configured(family);
  FcResult result;
  const Pattern found(FcFontMatch(nullptr, asked.get(), &result));
  if (!found) return false;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (stands_for(asked.get(), family, text(name))) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> missing_font_families(const std::vector<std::string>& families) {
  std::vector<std::string> missing;
  if (families.empty() || !FcInit()) return missing;
  for (const std::string& family : families) {
    if (!installed(family)) missing.push_back(family);
  }
  return missing;
}

}  // namespace norvane::gtk

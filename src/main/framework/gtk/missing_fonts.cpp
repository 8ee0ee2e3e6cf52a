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

// True when the configured pattern `asked` binds `other` to the family asked for strongly (as
// the configuration binds metric-compatible fonts to the families they stand in for), rather
// than as a mere fallback.
bool strongly_bound(const FcPattern* asked, const char* other) {
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(asked, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (value.type == FcTypeString && binding != FcValueBindingWeak && g_ascii_strcasecmp(text(value.u.s), other) == 0) {
      return true;
    }
  }
  return false;
}

// fontconfig's own generic names, which the engine takes whatever fontconfig answers for.
bool generic(const std::string& family) {
  for (const char* name : {"sans", "sans serif", "sans-serif", "serif", "mono", "monospace", "cursive", "fantasy"}) {
    if (g_ascii_strcasecmp(family.c_str(), name) == 0) return true;
  }
  return false;
}

// True when the configured pattern `asked` puts `other` in place of `family` or ahead of it: the
// fonts a configuration prefers for a name (as it prefers Cantarell for `system-ui`) are taken
// for it; the fallbacks it appends after the name are not.
bool preferred(const FcPattern* asked, const std::string& family, const char* other) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(asked, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (g_ascii_strcasecmp(text(name), other) == 0) return true;
    if (g_ascii_strcasecmp(text(name), family.c_str()) == 0) return false;
  }
  return false;
}

bool installed(const std::string& family) {
  if (generic(family)) return true;
  const Pattern asked = configured(family);
  FcChar8* first = nullptr;
  if (FcPatternGetString(asked.get(), FC_FAMILY, 0, &first) != FcResultMatch) return false;
  const std::string wanted = text(first);
  FcResult result;
  const Pattern found(FcFontMatch(nullptr, asked.get(), &result));
  if (!found) return false;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(found.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (g_ascii_strcasecmp(text(name), wanted.c_str()) == 0 || preferred(asked.get(), family, text(name)) ||
        strongly_bound(asked.get(), text(name))) {
      return true;
    }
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

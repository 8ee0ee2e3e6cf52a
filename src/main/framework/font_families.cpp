#include "framework/font_families.hpp"

#include <algorithm>
#include <array>

namespace norvane {
namespace {

// Generic families and CSS-wide keywords: never a family that could be missing. Not `system-ui`:
// the engine asks fontconfig for it by that name and takes what comes back only when it is one
// of the fonts the name stands for (Cantarell on GNOME), so it can be missing like any family.
constexpr std::array<std::string_view, 17> kNotFamilies = {
    "serif",     "sans-serif", "cursive",  "fantasy",       "monospace",
    "emoji",     "math",       "fangsong", "ui-serif",      "ui-sans-serif", "ui-monospace",
    "ui-rounded", "inherit",   "initial",  "unset",         "revert",       "revert-layer"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string without_comments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  char quote = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (quote) {
      if (c == '\\' && i + 1 < css.size()) out.push_back(css[i++]);
      else if (c == quote) quote = 0;
      out.push_back(css[i]);
    } else if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      out.push_back(' ');
    } else {
      if (c == '"' || c == '\'') quote = c;
      out.push_back(c);
    }
  }
  return out;
}

// Splits at each separator outside quotes.
std::vector<std::string_view> split_outside_quotes(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (separators.find(c) != std::string_view::npos) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(std::min(start, s.size())));
  return parts;
}

// The family a stack's entry names, or empty when it names none that could be missing.
std::string family_of(std::string_view entry) {
  if (entry.empty() || entry.find('\\') != std::string_view::npos) return {};
  if (entry.front() == '"' || entry.front() == '\'') {
    if (entry.size() < 2 || entry.back() != entry.front()) return {};
    return std::string(entry.substr(1, entry.size() - 2));
  }
  if (entry.find_first_of("(\"'") != std::string_view::npos) return {};
  // Unquoted, a name is a run of identifiers that stands for them joined by single spaces.
  std::string name;
  for (const char c : entry) {
    if (!is_space(c)) name.push_back(c);
    else if (name.back() != ' ') name.push_back(' ');
  }
  if (std::find(kNotFamilies.begin(), kNotFamilies.end(), lowered(name)) != kNotFamilies.end()) return {};
  return name;
}

struct Stack {
  std::string property;
  std::vector<std::string> entries;  // as written, trimmed
};

// Every `--font-*` custom property declared in `css`, in order.
std::vector<Stack> font_stacks(std::string_view css) {
  std::vector<Stack> stacks;
  const std::string text = without_comments(css);
  for (std::string_view declaration : split_outside_quotes(text, "{};")) {
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    // Custom property names are case-sensitive.
    const std::string_view property = trimmed(declaration.substr(0, colon));
    if (property.rfind("--font", 0) != 0) continue;
    Stack stack{std::string(property), {}};
    for (std::string_view entry : split_outside_quotes(declaration.substr(colon + 1), ",")) {
      stack.entries.emplace_back(trimmed(entry));
    }
    stacks.push_back(std::move(stack));
  }
  return stacks;
}

bool contains_ignoring_case(const std::vector<std::string>& names, const std::string& name) {
  const std::string key = lowered(name);
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return lowered(n) == key; });
}

}  // namespace

std::vector<std::string> font_families_named(std::string_view css) {
  std::vector<std::string> families;
  for (const Stack& stack : font_stacks(css)) {
    for (const std::string& entry : stack.entries) {
      std::string family = family_of(entry);
      if (!family.empty() && !contains_ignoring_case(families, family)) families.push_back(std::move(family));
    }
  }
  return families;
}

std::map<std::string, std::string> font_stacks_without(std::string_view css, const std::vector<std::string>& missing) {
  std::map<std::string, std::vector<std::string>> declared;
  std::vector<std::string> ambiguous;
  for (Stack& stack : font_stacks(css)) {
    const auto [at, added] = declared.emplace(stack.property, stack.entries);
    if (!added && at->second != stack.entries) ambiguous.push_back(stack.property);
  }
  std::map<std::string, std::string> result;
  for (const auto& [property, entries] : declared) {
    if (std::find(ambiguous.begin(), ambiguous.end(), property) != ambiguous.end()) continue;
    std::string kept;
    std::size_t left = 0;
    for (const std::string& entry : entries) {
      const std::string family = family_of(entry);
      if (!family.empty() && contains_ignoring_case(missing, family)) continue;
      kept += (left++ ? ", " : "") + entry;
    }
    if (left > 0 && left < entries.size()) result[property] = kept;
  }
  return result;
}

std::string page_style_sheet(const PageFiles& files) { return files.get("/style.css").value_or(""); }

}  // namespace norvane

#include "framework/host_script.hpp"

#include "framework/embedded.hpp"

namespace norvane {
namespace {

// The init object as a script literal. JSON text is a script expression, except that older
// engines end a string literal's line at U+2028 and U+2029, which JSON leaves unescaped; the
// start-up facts may carry a whole document, so both are escaped. Nothing else in JSON text
// can end a string early (quotes, backslashes and control characters, NUL included, are
// escaped), and a user script is never parsed as HTML.
std::string init_literal(const Json& init) {
  const std::string json = to_json_text(init);
  std::string text;
  text.reserve(json.size());
  std::size_t copied = 0;
  for (std::size_t at = json.find("\xE2\x80"); at != std::string::npos; at = json.find("\xE2\x80", at + 2)) {
    const char last = at + 2 < json.size() ? json[at + 2] : '\0';
    if (last != '\xA8' && last != '\xA9') continue;
    text.append(json, copied, at - copied);
    text += last == '\xA8' ? "\\u2028" : "\\u2029";
    copied = at + 3;
  }
  text.append(json, copied);
  return text;
}

}  // namespace

std::string host_script_for(const App& app, const std::string& label,
                            const std::map<std::string, std::string>& font_stacks) {
  static const std::string source = PageFiles(host_file_table()).get("/host_api.js").value_or("");
  const Json init = {{"label", label},
                     {"token", app.page_token()},
                     {"dragDropEvent", kNativeDragDropEvent},
                     {"startup", app.page_facts(WindowRef{label})},
                     {"fontStacks", font_stacks}};
  std::string script = source;
  const std::string marker = "__NORVANE_INIT__";
  const auto at = script.find(marker);
  if (at != std::string::npos) script.replace(at, marker.size(), init_literal(init));
  return script;
}

}  // namespace norvane

#include "framework/host_script.hpp"

#include "framework/embedded.hpp"

namespace norvane {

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
  if (at != std::string::npos) script.replace(at, marker.size(), to_json_text(init));
  return script;
}

}  // namespace norvane

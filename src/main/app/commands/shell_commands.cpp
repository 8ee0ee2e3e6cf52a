#include "app/commands/shell_commands.hpp"

#include "app/commands/os_errors.hpp"
#include "framework/application.hpp"
#include "framework/dialogs.hpp"
#include "framework/fs.hpp"
#include "framework/shell.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {
namespace {

constexpr const char* kOnlyWebLinks = "仅允许打开 http/https 链接";
constexpr const char* kNoShell = "无法启动：没有可用的桌面服务";

struct RevealTarget {
  std::string absolute_path;
  bool folder = false;
};

// What the file manager should show, or none when the path names nothing that
// exists: then there is nothing to show, and nothing is started.
std::optional<RevealTarget> reveal_target(const std::string& path) {
  if (path.empty() || holds_nul(path)) return std::nullopt;
  const auto absolute = fs::absolute_path(path);
  if (!absolute.ok()) return std::nullopt;
  const fs::PathKind kind = fs::path_kind(absolute.value());
  if (kind == fs::PathKind::Missing) return std::nullopt;
  return RevealTarget{absolute.value(), kind == fs::PathKind::Folder};
}

// Compared byte for byte: a scheme written in capitals is refused too. A link with a
// NUL would reach the browser cut short, as another address than the one checked.
bool is_web_link(std::string_view url) {
  return (url.starts_with("http://") || url.starts_with("https://")) && !holds_nul(url);
}

// The answer waits for the desktop, which reports back on the main thread.
ShellService::Done answer_when_done(Invocation& inv) {
  auto taken = std::make_shared<Invocation>(std::move(inv));
  return [taken](Result<Unit> result) { answer_unit_or_error(*taken, result); };
}

}  // namespace

void reveal_in_explorer_command(Invocation& inv) {
  const std::string path = command_arg_string(inv, "path");
  const std::optional<RevealTarget> target = reveal_target(path);
  if (!target) {
    answer_command(inv, Answer::value_of(nullptr));
    return;
  }
  ShellService* shell = inv.app().services().shell.get();
  if (shell == nullptr) {
    answer_command(inv, Answer::rejection(kNoShell));
    return;
  }
  if (target->folder) {
    shell->show_folder(target->absolute_path, answer_when_done(inv));
  } else {
    shell->show_item(target->absolute_path, answer_when_done(inv));
  }
}

void open_external_command(Invocation& inv) {
  const std::string url = command_arg_string(inv, "url");
  if (!is_web_link(url)) {
    answer_command(inv, Answer::rejection(kOnlyWebLinks));
    return;
  }
  ShellService* shell = inv.app().services().shell.get();
  if (shell == nullptr) {
    answer_command(inv, Answer::rejection(kNoShell));
    return;
  }
  shell->open_web_address(url, answer_when_done(inv));
}

void message_box_command(Invocation& inv) {
  const WindowRef window = command_arg_window(inv);
  MessageBoxSpec box;
  box.title = command_arg_string(inv, "title");
  box.text = command_arg_string(inv, "message");
  const std::optional<std::string> detail = command_arg_optional_string(inv, "detail");
  if (detail && !detail->empty()) box.text += "\n" + *detail;

  App& app = inv.app();
  DialogService* dialogs = app.services().dialogs.get();
  if (dialogs == nullptr) {
    answer_command(inv, Answer::value_of(0));
    return;
  }
  auto taken = std::make_shared<Invocation>(std::move(inv));
  // A box whose window is gone before its turn has nobody to tell: it is skipped.
  dialogs->message_box(
      std::move(box), [taken] { answer_command(*taken, Answer::value_of(0)); },
      [&app, label = window.label] { return window_by_label(app, label).has_value(); });
}

void force_close_command(Invocation& inv) {
  const WindowRef window = command_arg_window(inv);
  App& app = inv.app();
  // The answer goes out while the page still exists; the framework removes the window
  // only after this callback has returned. The last window gone ends the program.
  answer_command(inv, Answer::value_of(nullptr));
  destroy_window(app, window);
}

void get_window_count_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  answer_command(inv, Answer::value_of(window_labels(app).size()));
}

}  // namespace norvane

#include "app/commands/window_commands.hpp"

#include "app/commands/file_tasks.hpp"
#include "app/commands/records.hpp"
#include "app/commands/text_files.hpp"
#include "app/windows/editor_windows.hpp"

#include <algorithm>

namespace norvane {
namespace {

constexpr const char* kAdoptTabsEvent = "mig:adopt-tabs";

// The document a window is opened with; a file that cannot be read gives none. A
// byte-order mark and replaced bytes are noted as the file records note them (only
// when there), so that saving in the new window keeps the mark and asks before
// overwriting a file that was not UTF-8. The text travels beside the JSON.
std::optional<Payload> document_from_file(const std::string& path) {
  auto read = read_text_with_eol(path);
  if (!read.ok()) return std::nullopt;
  Json doc{{"path", path}, {"name", last_path_component(path)}, {"text", nullptr}, {"eol", read.value().eol}};
  if (read.value().bom) doc["bom"] = true;
  if (read.value().lossy) doc["lossy"] = true;
  return Payload{std::move(doc), {LongText{{member_place("text")}, std::move(read.value().text)}}};
}

bool is_open(const std::vector<std::string>& labels, const std::string& label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// Every window the move would close must have shown its document to the gathering:
// one whose page has not even received the document it was opened with has not.
std::optional<std::string> window_still_loading(App& app, const std::vector<std::string>& closing) {
  for (const auto& label : closing) {
    if (holds_undelivered_document(app, label)) return label;
  }
  return std::nullopt;
}

// One window per document (one blank window for none); on a failure the windows
// opened so far are closed again, so that no document exists twice.
Result<Unit> open_window_per_document(App& app, std::vector<Payload> docs) {
  std::vector<std::string> opened;
  auto undo = [&](const std::string& why) -> Result<Unit> {
    for (const auto& label : opened) destroy_window(app, WindowRef{label});
    return Failure{why};
  };
  if (docs.empty()) {
    const auto created = create_editor_window(app, std::nullopt);
    if (!created.ok()) return undo(created.error());
    return Unit{};
  }
  for (Payload& doc : docs) {
    const auto created = create_editor_window(app, std::move(doc));
    if (!created.ok()) return undo(created.error());
    opened.push_back(created.value());
  }
  return Unit{};
}

void destroy_all_but(App& app, const std::vector<std::string>& labels, const std::string& kept) {
  for (const auto& label : labels) {
    if (label == kept) continue;
    if (const auto window = window_by_label(app, label)) destroy_window(app, *window);
  }
}

}  // namespace

// The file is read with the other file commands' work, off the main thread and after any
// save asked for before (a window opened on a file just saved shows what was saved); the
// window is made on the main thread once the document is there.
void open_new_window_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  const auto path = command_arg_optional_string(inv, "path");
  if (!path) {
    answer_text_or_error(inv, create_editor_window(app, std::nullopt));
    return;
  }
  run_file_task(inv, [&app, path = *path](Invocation& reading) {
    auto opening = std::make_shared<Invocation>(std::move(reading));
    app.on_main([&app, opening, document = document_from_file(path)]() mutable {
      answer_text_or_error(*opening, create_editor_window(app, std::move(document)));
    });
  });
}

// Read literally, a move of documents could close windows that still hold the only
// copy of one. So nothing is closed unless the window that keeps or hands out the
// documents is open and can take them, and every window to be closed has shown its
// documents; and a move that fails half-way is rolled back.
void migrate_apply_command(Invocation& inv) {
  App& app = command_arg_app(inv);
  const std::string mode = command_arg_string(inv, "mode");
  Payload docs = take_command_arg_list(inv, "docs");
  const std::string keep = command_arg_string(inv, "keepLabel");
  const std::vector<std::string> before = window_labels(app);

  if (mode != "windows" && mode != "tabs") {
    answer_command(inv, Answer::rejection("未知模式 " + mode));
    return;
  }
  if (!is_open(before, keep)) {
    answer_command(inv, Answer::rejection("窗口 " + keep + " 已不存在，文档保持原样"));
    return;
  }
  std::vector<std::string> closing = before;
  if (mode == "tabs") closing.erase(std::find(closing.begin(), closing.end(), keep));
  if (const auto loading = window_still_loading(app, closing)) {
    answer_command(inv, Answer::rejection("窗口 " + *loading + " 尚未载入完成，文档保持原样"));
    return;
  }

  if (mode == "windows") {
    const auto opened = open_window_per_document(app, take_elements(std::move(docs)));
    if (!opened.ok()) {
      answer_command(inv, Answer::rejection(opened.error()));
      return;
    }
    answer_command(inv, Answer::value_of(nullptr));
    destroy_all_but(app, before, std::string());
    return;
  }
  // The documents go to the kept window alone; when it cannot take them, no
  // window may close.
  Payload adopted{Json::object(), {}};
  put_member(adopted, "docs", std::move(docs));
  if (!emit_payload_to(app, keep, kAdoptTabsEvent, std::move(adopted))) {
    answer_command(inv, Answer::rejection("窗口 " + keep + " 无法接收文档，文档保持原样"));
    return;
  }
  answer_command(inv, Answer::value_of(nullptr));
  destroy_all_but(app, before, keep);
}

}  // namespace norvane

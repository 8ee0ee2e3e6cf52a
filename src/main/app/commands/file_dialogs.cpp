/*
 * Opens and saves documents through native dialogs. Both commands read their arguments first, then
 * hand the invocation to ask_with_dialog. Its answer turns a failure or a dismissed dialog into a
 * file result and passes a chosen path on to the background read or save. A save with a known path
 * that still exists, and that is not "save as", skips the dialog.
 */
#include "app/commands/file_dialogs.hpp"

#include "app/commands/dialog_requests.hpp"
#include "app/commands/folders.hpp"
#include "app/commands/os_errors.hpp"
#include "app/commands/records.hpp"
#include "app/commands/text_files.hpp"
#include "framework/fs.hpp"

namespace norvane {
namespace {

FileDialog open_dialog() {
  FileDialog dialog = new_file_dialog();
  // The document extensions come first, so they are the filter offered first; every file is the
  // fallback.
  dialog_add_filter(dialog, "Markdown", {kDocumentExtensions.begin(), kDocumentExtensions.end()});
  dialog_add_filter(dialog, "所有文件", {"*"});
  dialog_set_title(dialog, "打开 Markdown 文件");
  return dialog;
}

// The title follows `save_as`, and the suggested path fills the file-name box.
FileDialog save_dialog(bool save_as, std::string suggested_path) {
  FileDialog dialog = new_file_dialog();
  dialog_add_filter(dialog, "Markdown", {"md"});
  dialog_add_filter(dialog, "纯文本", {"txt"});
  dialog_add_filter(dialog, "所有文件", {"*"});
  dialog_set_file_name(dialog, std::move(suggested_path));
  dialog_set_title(dialog, save_as ? "另存为" : "保存");
  return dialog;
}

}  // namespace

void open_file_dialog_command(Invocation& inv) {
  const WindowRef window = command_arg_window(inv);
  ask_with_dialog(inv, window, DialogKind::OpenFile, open_dialog(),
                  [](Invocation& answering, DialogChoice choice) {
                    if (!choice.ok()) {
                      respond_file_result(answering, FileResult::failure(choice.error()));
                      return;
                    }
                    if (!choice.value()) {
                      respond_file_result(answering, FileResult::dismissed());
                      return;
                    }
                    // The same invocation is answered later by the background read of the chosen
                    // file.
                    read_in_background(answering, std::move(*choice.value()));
                  });
}

void save_file_command(Invocation& inv) {
  const WindowRef window = command_arg_window(inv);
  // All arguments are read before any check, in this fixed order, so an unreadable one fails the
  // call before anything happens; the content is taken, not copied.
  std::string content = take_command_arg_string(inv, "content");
  const bool save_as = command_arg_bool(inv, "saveAs");
  std::string eol = command_arg_string(inv, "eol");
  std::optional<std::string> current_path = command_arg_optional_string(inv, "currentPath");
  const bool bom = command_arg_optional_bool(inv, "bom");

  // Cut at the NUL, the path would name another file in the dialog or on disk.
  if (current_path && holds_nul(*current_path)) {
    respond_file_result(inv, FileResult::failure(nul_in_path_failure().text));
    return;
  }
  // Only a plain save to a path that still exists is written without asking. A current path whose
  // file was deleted instead opens the dialog with that path suggested.
  if (current_path && !save_as && fs::path_exists(*current_path)) {
    save_in_background(inv, std::move(*current_path), std::move(content), std::move(eol), bom);
    return;
  }

  std::string suggested;
  if (current_path) {
    suggested = *current_path;
  } else {
    // An untitled document is suggested under the documents folder, or under "." when there is no
    // service or no such folder.
    const DialogService* dialogs = dialog_service(inv.app());
    const auto documents = dialogs != nullptr ? dialogs->documents_dir() : std::nullopt;
    suggested = path_join(documents.value_or("."), kUntitledFileName);
  }
  // The text, line ending and byte-order flag move into the answer. `mutable` lets them move again
  // into the background save.
  ask_with_dialog(inv, window, DialogKind::SavePath, save_dialog(save_as, std::move(suggested)),
                  [content = std::move(content), eol = std::move(eol), bom](Invocation& answering,
                                                                            DialogChoice choice) mutable {
                    if (!choice.ok()) {
                      respond_file_result(answering, FileResult::failure(choice.error()));
                    } else if (!choice.value()) {
                      respond_file_result(answering, FileResult::dismissed());
                    } else {
                      // Written even when the window closed meanwhile: the user
                      // confirmed where the text should go.
                      save_in_background(answering, std::move(*choice.value()), std::move(content), std::move(eol),
                                         bom);
                    }
                  });
}

}  // namespace norvane

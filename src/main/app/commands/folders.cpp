/*
 * Builds the sidebar's folder listing. read_dir filters the system's listing down to sub-folders
 * and document files, gives each entry a lower-cased sort key, sorts the two groups separately and
 * joins them with folders first. list_folder wraps the result in a FolderResult. Both commands
 * answer with that record: one for a path the page sends, the other for a folder the user picks in
 * a dialog.
 */
#include "app/commands/folders.hpp"

#include "app/commands/dialog_requests.hpp"
#include "app/commands/unicode_lower.hpp"
#include "framework/fs.hpp"
#include "framework/json.hpp"

#include <algorithm>

namespace norvane {
namespace {

// Keeps the sort key beside its entry, so each name is lower-cased once rather than at every
// comparison.
struct Listed {
  FolderEntry entry;
  std::string key;  // the lower-cased name, only for ordering
};

// The sort is stable, so names that are equal once lower-cased, such as "Read.md" and "read.md",
// keep the order the system listed them in; keys compare byte by byte.
void sort_by_key(std::vector<Listed>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const Listed& a, const Listed& b) { return a.key < b.key; });
}

}  // namespace

// Only the text after the last dot counts: "notes.tar.MD" gives "md" and passes, while "README"
// has no dot and "draft." gives an empty extension, so both are refused.
bool has_document_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = lower_case_full(name.substr(dot + 1));
  return std::any_of(kDocumentExtensions.begin(), kDocumentExtensions.end(),
                     [&](const char* listed) { return extension == listed; });
}

Result<std::vector<FolderEntry>> read_dir(const std::string& path, std::string_view folder_text) {
  auto listed = fs::list_folder_items(path);
  if (!listed.ok()) return Failure{listed.error()};

  std::vector<Listed> folders, files;
  for (fs::FolderItem& item : listed.value()) {
    if (item.name.starts_with('.')) continue;  // hidden names
    const bool sub_folder = item.is_dir;
    if (!sub_folder && !has_document_extension(item.name)) continue;
    std::string key = lower_case_full(item.name);
    std::string entry_path = path_join(folder_text, item.name);
    // The key and the path are built from item.name before it is moved into the entry.
    Listed entry{FolderEntry{std::move(item.name), std::move(entry_path), sub_folder}, std::move(key)};
    (sub_folder ? folders : files).push_back(std::move(entry));
  }

  sort_by_key(folders);
  sort_by_key(files);
  std::vector<FolderEntry> entries;
  entries.reserve(folders.size() + files.size());
  for (auto* group : {&folders, &files}) {
    for (Listed& item : *group) entries.push_back(std::move(item.entry));
  }
  return entries;
}

FolderResult list_folder(const std::string& path) {
  const std::string folder_text = valid_utf8(path);
  auto listed = read_dir(path, folder_text);
  if (!listed.ok()) return FolderResult::failure(listed.error());
  return FolderResult::listing(path, std::move(listed.value()));
}

void read_dir_command(Invocation& inv) {
  const std::string path = command_arg_string(inv, "path");
  respond_folder_result(inv, list_folder(path));
}

void open_dir_dialog_command(Invocation& inv) {
  const WindowRef window = command_arg_window(inv);
  FileDialog dialog = new_file_dialog();
  dialog_set_title(dialog, "选择文件夹");
  ask_with_dialog(inv, window, DialogKind::ChooseFolder, std::move(dialog),
                  [](Invocation& answering, DialogChoice choice) {
                    // A failed dialog answers with its error, a dismissed one (no folder chosen)
                    // with the canceled record, and a chosen folder is listed just like a path the
                    // page sent.
                    if (!choice.ok()) {
                      respond_folder_result(answering, FolderResult::failure(choice.error()));
                    } else if (!choice.value()) {
                      respond_folder_result(answering, FolderResult::dismissed());
                    } else {
                      respond_folder_result(answering, list_folder(*choice.value()));
                    }
                  });
}

}  // namespace norvane

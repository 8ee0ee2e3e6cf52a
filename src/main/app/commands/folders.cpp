#include "app/commands/folders.hpp"

#include "app/commands/dialog_requests.hpp"
#include "app/commands/os_errors.hpp"
#include "app/commands/unicode_lower.hpp"
#include "framework/json.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace norvane {
namespace {

struct Listed {
  FolderEntry entry;
  std::string key;  // the lower-cased name, only for ordering
};

void sort_by_key(std::vector<Listed>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const Listed& a, const Listed& b) { return a.key < b.key; });
}

// A sub-folder as the enumeration reports it: links are never followed, so a link
// to a folder is not one.
bool is_sub_folder(DIR* dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st {};
  return ::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(st.st_mode);
}

}  // namespace

bool has_document_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = lower_case_full(name.substr(dot + 1));
  return std::any_of(kDocumentExtensions.begin(), kDocumentExtensions.end(),
                     [&](const char* listed) { return extension == listed; });
}

std::string path_join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

Result<std::vector<FolderEntry>> read_dir(const std::string& path, std::string_view folder_text) {
  if (holds_nul(path)) return nul_in_path_failure();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) return last_os_failure();

  std::vector<Listed> folders, files;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    // A failing step ends the listing with what was gathered: the system gives no
    // way past a broken entry, and asking again would repeat the failure.
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;  // hidden names, and the folder's own "." and ".."
    std::string name = valid_utf8(entry->d_name);
    const bool sub_folder = is_sub_folder(dir.get(), *entry);
    if (!sub_folder && !has_document_extension(name)) continue;
    Listed item{FolderEntry{name, path_join(folder_text, name), sub_folder}, lower_case_full(name)};
    (sub_folder ? folders : files).push_back(std::move(item));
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

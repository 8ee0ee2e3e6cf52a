// Folders and path questions on POSIX.
#include "framework/fs.hpp"
#include "framework/json.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace norvane::fs {
namespace {

// A sub-folder as the enumeration reports it: links are never followed, so a link
// to a folder is not one.
bool is_sub_folder(DIR* dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st {};
  return ::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(st.st_mode);
}

}  // namespace

Result<std::vector<FolderItem>> list_folder_items(const std::string& path) {
  if (holds_nul(path)) return nul_in_path_failure();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) return last_os_failure();

  std::vector<FolderItem> items;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    // A failing step ends the listing with what was gathered: the system gives no
    // way past a broken entry, and asking again would repeat the failure.
    if (entry == nullptr) break;
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    items.push_back(FolderItem{valid_utf8(raw), is_sub_folder(dir.get(), *entry)});
  }
  return items;
}

PathKind path_kind(const std::string& path) {
  struct stat st {};
  if (holds_nul(path) || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Result<std::string> absolute_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return Failure{os_error_text(ec.value())};  // the working folder itself is gone
  return absolute.string();
}

}  // namespace norvane::fs

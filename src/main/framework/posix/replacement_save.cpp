#include "framework/posix/replacement_save.hpp"

#include "framework/posix/file_descriptor.hpp"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <random>
#include <set>
#include <sys/xattr.h>
#include <unistd.h>

namespace norvane::fs {
namespace {

void sync_folder(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // best effort: the rename itself already happened
}

constexpr std::string_view kSiblingMark = ".norvane-save-";
constexpr std::size_t kSiblingSuffix = 8;

// The hidden name of finished files beside the target, without its random suffix.
std::string sibling_prefix(const std::string& target) {
  std::string base = target.substr(target.rfind('/') + 1);
  const std::size_t room = NAME_MAX - 1 - kSiblingMark.size() - kSiblingSuffix;
  if (base.size() > room) base.resize(room);
  return "." + base + std::string(kSiblingMark);
}

// A name for the finished file beside the target, hidden and unlikely to be taken.
std::string sibling_name(const std::string& folder, const std::string& target) {
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  for (std::size_t i = 0; i < kSiblingSuffix; ++i) suffix.push_back(digits[random() % (sizeof digits - 1)]);
  return (folder == "/" ? "" : folder) + "/" + sibling_prefix(target) + suffix;
}

// A save killed between naming its finished file and renaming it leaves that file
// behind; the next save of the same target removes such files of this user.
void remove_stale_siblings(const std::string& folder, const std::string& target) {
  const std::string prefix = sibling_prefix(target);
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename();
    if (name.size() != prefix.size() + kSiblingSuffix || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      ::unlink(it->path().c_str());
    }
  }
}

// A file whose extended attributes are read or written: by descriptor, or by
// path for the old file, whose attributes can be read without reading its bytes.
struct AttributeHolder {
  int fd = -1;
  const char* path = nullptr;

  ssize_t list(char* buffer, std::size_t size) const {
    return path ? ::listxattr(path, buffer, size) : ::flistxattr(fd, buffer, size);
  }
  ssize_t get(const char* name, void* buffer, std::size_t size) const {
    return path ? ::getxattr(path, name, buffer, size) : ::fgetxattr(fd, name, buffer, size);
  }
};

// The names of a file's extended attributes; none when they cannot be listed.
std::optional<std::set<std::string>> attribute_names(const AttributeHolder& file) {
  for (;;) {
    const ssize_t size = file.list(nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::set<std::string>{};
      return std::nullopt;
    }
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = file.list(list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got < 0) return std::nullopt;
    std::set<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      names.insert(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
}

std::optional<std::string> attribute_value(const AttributeHolder& file, const std::string& name) {
  for (;;) {
    const ssize_t size = file.get(name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = file.get(name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives the new file exactly the old file's extended attributes: those it
// inherited (a folder's default ACL, say) but the old file lacks are removed.
// False when any of them cannot be carried over.
bool copy_attributes(const AttributeHolder& from, int to) {
  const AttributeHolder target{to, nullptr};
  const auto wanted = attribute_names(from);
  const auto present = attribute_names(target);
  if (!wanted || !present) return false;
  for (const std::string& name : *present) {
    if (!wanted->count(name) && ::fremovexattr(to, name.c_str()) != 0) return false;
  }
  for (const std::string& name : *wanted) {
    const auto value = attribute_value(from, name);
    if (!value) return false;
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
      // A label the system gave the new file already may be the same one.
      const auto now = attribute_value(target, name);
      if (!now || *now != *value) return false;
    }
  }
  return true;
}

// A file beside the target that appears under a name only once it is complete.
struct NewFile {
  Fd fd;
  bool unnamed;
  std::string name;  // the name it already has; empty while unnamed
};

std::optional<NewFile> create_new_file(const std::string& folder, const std::string& target) {
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) return NewFile{Fd(unnamed), true, {}};
  // Not every file system offers unnamed files: fall back to a hidden named one.
  std::string name = sibling_name(folder, target);
  const int named = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (named < 0) return std::nullopt;
  return NewFile{Fd(named), false, std::move(name)};
}

// Gives a complete unnamed file its hidden name beside the target.
bool name_new_file(NewFile& file, const std::string& folder, const std::string& target) {
  if (!file.unnamed) return true;
  const std::string proc = "/proc/self/fd/" + std::to_string(file.fd.get());
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = sibling_name(folder, target);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.name = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The new file takes the old one's owner first (a change of owner clears set-id
// bits), then its permission bits, then its attributes.
bool take_on_looks(int fd, const std::string& target, const struct stat& old) {
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  return copy_attributes(AttributeHolder{-1, target.c_str()}, fd);
}

}  // namespace

std::optional<Result<Unit>> replace_through_new_file(const std::string& target, const struct stat& old,
                                                     const Pieces& pieces) {
  const std::string folder = parent_folder(target);
  remove_stale_siblings(folder, target);
  auto file = create_new_file(folder, target);
  if (!file) return std::nullopt;
  const auto give_up = [&] {
    if (!file->name.empty()) ::unlink(file->name.c_str());
  };
  if (!take_on_looks(file->fd.get(), target, old)) {
    give_up();
    return std::nullopt;
  }

  auto written = write_pieces(file->fd.get(), pieces);
  if (written.ok() && ::fsync(file->fd.get()) != 0) written = last_os_failure();
  if (!written.ok()) {
    give_up();
    return written;
  }
  if (!name_new_file(*file, folder, target)) return std::nullopt;
  if (!file->fd.close()) {
    Failure closing = last_os_failure();
    give_up();
    return Result<Unit>(std::move(closing));
  }
  if (::rename(file->name.c_str(), target.c_str()) != 0) {
    // A sticky folder, for one, lets us create a file but not replace another's.
    give_up();
    return std::nullopt;
  }
  sync_folder(folder);
  return Result<Unit>(Unit{});
}

}  // namespace norvane::fs

// Files and folders on Windows. Every file is opened letting other programs read,
// write and delete it meanwhile, as editors on Windows do.
#include "framework/fs.hpp"
#include "framework/win32/wide.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace norvane::fs {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kNameSurrogateBit = 0x20000000;  // bit 29 of a reparse tag: links and junctions
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  // Closes now, reporting the close's own failure.
  bool close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

HANDLE open_file(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

Result<Unit> write_pieces(HANDLE file, const Pieces& pieces) {
  Result<Unit> result = Unit{};
  pieces([&](std::string_view bytes) {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
        result = last_os_failure();
        return false;
      }
      if (written == 0) {
        result = Failure{"failed to write whole buffer"};
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  });
  return result;
}

// Opens the existing file without replacing it and cuts it to zero length, so it stays
// the same file: attributes (hidden, system), creation time and permissions are kept.
Result<Unit> write_in_place(const std::wstring& path, const Pieces& pieces) {
  Handle file(open_file(path, GENERIC_WRITE, OPEN_ALWAYS));
  if (!file.valid()) return last_os_failure();
  if (!SetEndOfFile(file.get())) return last_os_failure();
  auto written = write_pieces(file.get(), pieces);
  if (!written.ok()) return written;
  if (!file.close()) return last_os_failure();
  return Unit{};
}

// A new file: nothing old can be lost. A failed write removes what it created.
Result<Unit> write_new_file(const std::wstring& path, const Pieces& pieces) {
  Handle file(open_file(path, GENERIC_WRITE, CREATE_NEW));
  if (!file.valid()) {
    if (GetLastError() == ERROR_FILE_EXISTS) return write_in_place(path, pieces);  // appeared meanwhile
    return last_os_failure();
  }
  auto written = write_pieces(file.get(), pieces);
  if (written.ok() && !file.close()) written = last_os_failure();
  if (!written.ok()) {
    file.close();
    DeleteFileW(path.c_str());
  }
  return written;
}

std::wstring temporary_beside(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
  if (base.size() > 200) base.resize(200);
  return folder + L"." + base + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter++) + L".tmp";
}

// Writes into a flushed temporary file beside `target` and swaps it in with
// ReplaceFileW, which keeps the target's creation time, security and attributes.
// Answers none when that road is closed and the caller should write in place; a
// failure of the write itself is answered and the target stays untouched.
std::optional<Result<Unit>> replace_through_temporary(const std::wstring& target, DWORD attributes,
                                                      const Pieces& pieces) {
  const std::wstring temp = temporary_beside(target);
  Handle file(open_file(temp, GENERIC_WRITE, CREATE_NEW, (attributes & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL));
  if (!file.valid()) return std::nullopt;
  auto written = write_pieces(file.get(), pieces);
  if (written.ok() && !FlushFileBuffers(file.get())) written = last_os_failure();
  if (written.ok() && !file.close()) written = last_os_failure();
  if (!written.ok()) {
    file.close();
    DeleteFileW(temp.c_str());
    return written;
  }
  if (!ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    DeleteFileW(temp.c_str());
    return std::nullopt;
  }
  return Result<Unit>(Unit{});
}

bool is_drive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// The end of the component that begins at `from`.
std::size_t component_end(std::string_view p, std::size_t from) {
  while (from < p.size() && !is_separator(p[from])) ++from;
  return from;
}

}  // namespace

bool is_separator(char c) { return c == '\\' || c == '/'; }
char preferred_separator() { return '\\'; }

std::size_t root_length(std::string_view p) {
  if (is_drive(p)) return 2;
  if (p.size() < 2 || !is_separator(p[0]) || !is_separator(p[1])) return 0;
  std::size_t at = 2;
  // "\\?\" and "\\.\" name a drive, a share below "UNC\", or a device.
  if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_separator(p[3])) {
    at = 4;
    if (is_drive(p.substr(at))) return at + 2;
    if (p.substr(at, 4) == "UNC\\") {
      at += 4;
    } else {
      return component_end(p, at);
    }
  }
  // A share: server and share name.
  const std::size_t server_end = component_end(p, at);
  return server_end < p.size() ? component_end(p, server_end + 1) : server_end;
}

std::string read_buffer(std::size_t size) { return std::string(size, '\0'); }

Result<std::string> read_regular_file(const std::string& path, std::uint64_t max_bytes) {
  if (holds_nul(path)) return nul_in_path_failure();
  Handle file(open_file(win32::wide(path), GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) return last_os_failure();
  // A pipe or a device could block or have effects when read.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return not_regular_failure();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return last_os_failure();
  if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return too_large_failure(max_bytes);

  return read_to_end(static_cast<std::uint64_t>(size.QuadPart), max_bytes,
                     [&](char* into, std::size_t room) -> Result<std::size_t> {
                       DWORD got = 0;
                       const auto want = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
                       if (!ReadFile(file.get(), into, want, &got, nullptr)) return last_os_failure();
                       return static_cast<std::size_t>(got);
                     });
}

// The length serves no reservation here: the old file is only ever swapped for a
// complete new one, or cut and rewritten where no such swap is possible.
Result<Unit> replace_file_contents(const std::string& path, std::uint64_t /*length*/, const Pieces& pieces) {
  if (holds_nul(path)) return nul_in_path_failure();
  const std::wstring target = win32::wide(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return write_new_file(target, pieces);
    return last_os_failure();
  }
  // Asked first, with the rights a write in place needs: a folder or a read-only file
  // must fail as writing it in place would, not be replaced beside it.
  BY_HANDLE_FILE_INFORMATION info{};
  {
    Handle probe(open_file(target, GENERIC_WRITE, OPEN_EXISTING));
    if (!probe.valid()) return last_os_failure();
    if (GetFileType(probe.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(probe.get(), &info)) {
      return write_in_place(target, pieces);
    }
  }
  // A link keeps pointing at its target, and a file with further names keeps them:
  // both are written in place.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks > 1) {
    return write_in_place(target, pieces);
  }
  if (auto replaced = replace_through_temporary(target, attributes, pieces)) return *replaced;
  return write_in_place(target, pieces);
}

Result<std::vector<FolderItem>> list_folder_items(const std::string& path) {
  if (holds_nul(path)) return nul_in_path_failure();
  if (path.empty()) return Failure{os_error_text(ERROR_PATH_NOT_FOUND)};
  const std::wstring folder = win32::wide(path);
  const std::wstring pattern = folder + (is_separator(path.back()) ? L"*" : L"\\*");
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  std::vector<FolderItem> items;
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A drive root without entries has not even "." to report.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return items;
    }
    return Failure{os_error_text(static_cast<int>(error))};
  }
  // A failing step ends the listing with what was gathered: FindNextFileW gives no
  // way past a broken entry.
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool name_surrogate = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                                (found.dwReserved0 & kNameSurrogateBit) != 0;
    items.push_back(FolderItem{win32::narrow(name),
                               (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !name_surrogate});
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return items;
}

PathKind path_kind(const std::string& path) {
  if (path.empty() || holds_nul(path)) return PathKind::Missing;
  // Opened without any access, which no other program's sharing mode can refuse; links
  // are followed, and folders need backup semantics.
  Handle handle(open_file(win32::wide(path), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle.valid()) return PathKind::Missing;
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return PathKind::Other;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return PathKind::Missing;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

bool path_exists(const std::string& path) { return path_kind(path) != PathKind::Missing; }

Result<std::string> absolute_path(const std::string& path) {
  if (holds_nul(path)) return nul_in_path_failure();
  const std::wstring relative = win32::wide(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return last_os_failure();
    if (n < full.size()) {
      full.resize(n);
      return win32::narrow(full);
    }
    full.resize(n);
  }
}

}  // namespace norvane::fs

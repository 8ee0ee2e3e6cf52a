// Files, folders, paths and the system's error texts, as the commands need them.
// posix/ and win32/ implement it, so that app/ builds unchanged for both systems.
// Paths are the program's text: the system's bytes on POSIX, UTF-8 on Windows (which
// turns them into UTF-16 at the system's door).
#pragma once

#include "framework/result.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::fs {

// The system's message for `code` (errno, or a Windows error code), with trailing
// blanks and line breaks removed, then " (os error N)".
std::string os_error_text(int code);

// The failure of the system call that just failed on this thread.
Failure last_os_failure();

// A path holding a NUL character cannot reach the system without being cut short.
bool holds_nul(std::string_view path);
Failure nul_in_path_failure();

// The fixed failures of reading a document that the system itself does not report.
Failure not_regular_failure();
Failure too_large_failure(std::uint64_t max_bytes);

// `size` zero bytes to read a whole file into. Fresh memory costs a page fault per page
// when first touched, which for a large file costs more than the read itself; where the
// system offers large pages, the buffer is asked to be backed by them.
std::string read_buffer(std::size_t size);

// Reads until `read_some` reports the end (0 bytes) into a buffer sized for `size_hint`
// bytes and one more, so that a file that grew meanwhile shows it without a second read;
// more than `max_bytes` fails as too large. `read_some(into, room)` answers how many bytes
// it put at `into` (at most `room`), or the failure that stopped it. Both systems' file
// reads share it.
using ReadSome = std::function<Result<std::size_t>(char* into, std::size_t room)>;
Result<std::string> read_to_end(std::uint64_t size_hint, std::uint64_t max_bytes, const ReadSome& read_some);

// All bytes of the regular file at `path` (links followed). A folder fails with the
// system's text for it; a FIFO, socket or device fails at once without being opened;
// a file larger than `max_bytes` fails without being read whole.
Result<std::string> read_regular_file(const std::string& path, std::uint64_t max_bytes);

// Hands the bytes to write, piece by piece, to `put`; stops when `put` answers false.
using PieceSink = std::function<bool(std::string_view)>;
using Pieces = std::function<void(const PieceSink& put)>;

// Replaces the contents of the file at `path` with the bytes of `pieces`, `length` of
// them in all, creating it when missing. An existing file keeps its identity as the
// user sees it (permissions, owner or attributes, the link that points at it), and a
// failure part-way leaves the old bytes intact wherever the system allows a
// replacement beside it or room for `length` bytes can be reserved ahead.
Result<Unit> replace_file_contents(const std::string& path, std::uint64_t length, const Pieces& pieces);

// One entry of a folder as the enumeration reports it, links not followed.
struct FolderItem {
  std::string name;  // valid UTF-8; what has no text form became U+FFFD
  bool is_dir = false;
};

// The entries of the folder at `path` in the system's order, without the folder's
// own "." and "..".
Result<std::vector<FolderItem>> list_folder_items(const std::string& path);

// True when the path's metadata can be read: an existing file or folder.
bool path_exists(const std::string& path);

// Other: an existing entry that is neither a regular file nor a folder (a FIFO, a
// socket, a device).
enum class PathKind { Missing, File, Folder, Other };
// What `path` names, links followed; anything that cannot be examined is Missing.
PathKind path_kind(const std::string& path);

// True for the characters this system accepts between path components.
bool is_separator(char c);
// The separator this system writes: "/" on POSIX, "\\" on Windows.
char preferred_separator();
// The length of the root that begins `path` and is no component of its own: a
// drive ("C:") or a share ("\\\\server\\share") on Windows; on POSIX, 0.
std::size_t root_length(std::string_view path);

// `folder` joined with `name`: the system's separator goes between unless `folder`
// already ends in a separator.
std::string path_join(std::string_view folder, std::string_view name);

// The path's last component: trailing separators and a final "." do not count; a
// root, an empty path or one ending in ".." has none (the empty text).
std::string last_path_component(std::string_view path);

// `path` made absolute against the working folder; none when that folder is gone.
Result<std::string> absolute_path(const std::string& path);

}  // namespace norvane::fs

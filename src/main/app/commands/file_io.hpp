// Whole-file reading and writing for documents, without ever blocking on a
// special file or losing the old contents to a failed save.
#pragma once

#include "framework/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace norvane {

// Larger files are refused: what a page can hold. The web process that every window shares
// needs over 200 times a document's size to show it in the editor and the preview (10 MB:
// 2.4 GiB), and lays out the whole editor text on every key; far above this the process
// grows until the system kills it, and every window's unsaved text with it.
inline constexpr std::uint64_t kMaxReadBytes = 16ull * 1024 * 1024;

// All bytes of the regular file at `path` (links followed). A folder, FIFO, socket
// or device fails at once, as does a file larger than `max_bytes` (asked before reading).
Result<std::string> read_regular_file(const std::string& path, std::uint64_t max_bytes = kMaxReadBytes);

// What a save writes: the document text with its line ending put back.
struct Document {
  std::string_view content;
  std::string_view eol;
  bool bom = false;  // starts the file with a UTF-8 byte-order mark
};

// Replaces the contents of the file at `path` with `document`, creating it when missing,
// through the file-system service. An existing regular file is replaced through a
// flushed new file beside it, so a failure leaves the old bytes intact; what the user
// sees of the file (owner, permission bits and extended attributes on POSIX, attributes
// and security on Windows) is kept, and a link keeps pointing at its (replaced) target.
// Where no such replacement can be made the file is overwritten in place, which on
// POSIX also keeps the old bytes whenever a failure can be foreseen.
Result<Unit> replace_file_contents(const std::string& path, const Document& document);

}  // namespace norvane

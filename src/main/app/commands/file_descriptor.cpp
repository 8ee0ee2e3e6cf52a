/*
 * Writes documents through raw POSIX descriptors. Encoded pieces of a document pass one by one
 * through a loop that retries interrupted writes and, given an offset, writes there and advances
 * it; the first failure stops the document.
 */
#include "app/commands/file_descriptor.hpp"

#include "app/commands/line_endings.hpp"
#include "app/commands/os_errors.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace norvane {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// The descriptor is marked closed before the call, so the destructor never closes it a second
// time, even when closing fails.
bool Fd::close() {
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

Result<Unit> write_bytes_fully(int fd, std::string_view bytes, off_t* offset) {
  while (!bytes.empty()) {
    const ssize_t n = offset ? ::pwrite(fd, bytes.data(), bytes.size(), *offset)
                             : ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_failure();
    }
    // A write of zero bytes would repeat forever, so it counts as a failure.
    if (n == 0) return Failure{"failed to write whole buffer"};
    bytes.remove_prefix(static_cast<std::size_t>(n));
    if (offset) *offset += n;
  }
  return Unit{};
}

Result<Unit> write_document(int fd, const Document& document, off_t* offset) {
  Result<Unit> result = Unit{};
  encode_document(document.content, document.eol, [&](std::string_view piece) {
    result = write_bytes_fully(fd, piece, offset);
    // Answering false stops encoding after the first failed piece, and `result` keeps that
    // failure.
    return result.ok();
  });
  return result;
}

// CRLF adds one byte per line feed: "a\nb" is 3 bytes, 4 as written.
std::uint64_t document_length(const Document& document) {
  std::uint64_t length = document.content.size();
  if (document.eol == "\r\n") {
    length += static_cast<std::uint64_t>(std::count(document.content.begin(), document.content.end(), '\n'));
  }
  return length;
}

// "doc.md" gives ".", "/doc.md" gives "/", and "/a/b.md" gives "/a".
std::string parent_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace norvane

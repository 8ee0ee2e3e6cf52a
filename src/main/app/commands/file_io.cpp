#include "app/commands/file_io.hpp"

#include "app/commands/line_endings.hpp"
#include "framework/fs.hpp"

#include <algorithm>

namespace norvane {
namespace {

// The number of bytes encode_document produces for `document`: a save reserves
// room for them before it touches any old byte.
std::uint64_t document_length(const Document& document) {
  std::uint64_t length = document.content.size() + (document.bom ? 3 : 0);  // EF BB BF
  if (document.eol == "\r\n") {
    length += static_cast<std::uint64_t>(std::count(document.content.begin(), document.content.end(), '\n'));
  }
  return length;
}

}  // namespace

Result<std::string> read_regular_file(const std::string& path) {
  return fs::read_regular_file(path, kMaxReadBytes);
}

Result<Unit> replace_file_contents(const std::string& path, const Document& document) {
  return fs::replace_file_contents(path, document_length(document), [&](const fs::PieceSink& put) {
    encode_document(document.content, document.eol, document.bom, put);
  });
}

}  // namespace norvane

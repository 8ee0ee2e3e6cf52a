#include "app/commands/file_io.hpp"

#include "app/commands/line_endings.hpp"
#include "framework/fs.hpp"

namespace norvane {

Result<std::string> read_regular_file(const std::string& path) {
  return fs::read_regular_file(path, kMaxReadBytes);
}

Result<Unit> replace_file_contents(const std::string& path, const Document& document) {
  return fs::replace_file_contents(path, [&](const fs::PieceSink& put) {
    encode_document(document.content, document.eol, put);
  });
}

}  // namespace norvane

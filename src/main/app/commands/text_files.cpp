#include "app/commands/text_files.hpp"

#include "app/commands/file_io.hpp"
#include "app/commands/records.hpp"

namespace norvane {

Result<TextWithEol> read_text_with_eol(const std::string& path) {
  auto bytes = read_regular_file(path);
  if (!bytes.ok()) return Failure{bytes.error()};
  return decode_document(std::move(bytes.value()));
}

Result<Unit> write_text_with_eol(const std::string& path, std::string_view content,
                                 std::string_view eol) {
  return replace_file_contents(path, Document{content, eol});
}

FileResult read_file_result(const std::string& path) {
  auto read = read_text_with_eol(path);
  if (!read.ok()) return FileResult::failure(read.error());
  FileResult result = make_file_result(path, std::move(read.value().text), std::move(read.value().eol));
  if (read.value().lossy) result.lossy = true;
  return result;
}

void read_text_file_command(Invocation& inv) {
  const std::string path = command_arg_string(inv, "path");
  respond_file_result(inv, read_file_result(path));
}

void write_text_file_command(Invocation& inv) {
  const std::string path = command_arg_string(inv, "path");
  const std::string content = command_arg_string(inv, "content");
  std::string eol = command_arg_string(inv, "eol");
  const auto written = write_text_with_eol(path, content, eol);
  if (!written.ok()) {
    respond_file_result(inv, FileResult::failure(written.error()));
    return;
  }
  respond_file_result(inv, make_file_result(path, std::string(), std::move(eol)));
}

}  // namespace norvane

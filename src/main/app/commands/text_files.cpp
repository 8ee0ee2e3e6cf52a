/*
 * Reads and writes documents. Reading decodes a size-bounded file into LF-only text plus its line
 * ending; saving hands the text, ending and mark to replace_file_contents. The commands first pull
 * their arguments, then pass the invocation to run_file_task, so reads and saves run in the
 * background in the order asked, each answering with a FileResult.
 */
#include "app/commands/text_files.hpp"

#include "app/commands/file_io.hpp"
#include "app/commands/file_tasks.hpp"
#include "app/commands/records.hpp"

namespace norvane {

Result<TextWithEol> read_text_with_eol(const std::string& path, std::uint64_t max_bytes) {
  auto bytes = read_regular_file(path, max_bytes);
  if (!bytes.ok()) return Failure{bytes.error()};
  return decode_document(std::move(bytes.value()));
}

Result<Unit> write_text_with_eol(const std::string& path, std::string_view content,
                                 std::string_view eol, bool bom) {
  return replace_file_contents(path, Document{content, eol, bom});
}

FileResult read_file_result(const std::string& path, std::uint64_t max_bytes) {
  auto read = read_text_with_eol(path, max_bytes);
  if (!read.ok()) return FileResult::failure(read.error());
  FileResult result = make_file_result(path, std::move(read.value().text), std::move(read.value().eol),
                                       read.value().bom);
  // decode_document produced this text, so the answer need not check its UTF-8 a second time.
  result.text_decoded = true;
  // Left unset rather than false when nothing was replaced, so "lossy" is absent from the JSON.
  if (read.value().lossy) result.lossy = true;
  return result;
}

void read_in_background(Invocation& inv, std::string path) {
  run_file_task(inv, [path = std::move(path)](Invocation& reading) {
    respond_file_result(reading, read_file_result(path));
  });
}

void save_in_background(Invocation& inv, std::string path, std::string content, std::string eol, bool bom) {
  run_file_task(inv, [path = std::move(path), content = std::move(content), eol = std::move(eol),
                      bom](Invocation& saving) mutable {
    const auto written = write_text_with_eol(path, content, eol, bom);
    // The success record carries an empty text and echoes the ending and mark; eol is moved into
    // it, which the mutable lambda allows.
    respond_file_result(saving, written.ok() ? make_file_result(path, std::string(), std::move(eol), bom)
                                             : FileResult::failure(written.error()));
  });
}

void read_text_file_command(Invocation& inv) { read_in_background(inv, command_arg_string(inv, "path")); }

void write_text_file_command(Invocation& inv) {
  // Every argument is read before save_in_background, because that call hands the invocation over
  // to the file task.
  std::string path = command_arg_string(inv, "path");
  std::string content = take_command_arg_string(inv, "content");
  std::string eol = command_arg_string(inv, "eol");
  const bool bom = command_arg_optional_bool(inv, "bom");
  save_in_background(inv, std::move(path), std::move(content), std::move(eol), bom);
}

}  // namespace norvane

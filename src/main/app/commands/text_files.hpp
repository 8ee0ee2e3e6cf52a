// Text files as documents: the commands read_text_file and write_text_file and the
// two operations every file the program opens or saves goes through.
#pragma once

#include "app/commands/file_io.hpp"
#include "app/commands/line_endings.hpp"
#include "app/commands/records.hpp"
#include "framework/invocation.hpp"

#include <string>
#include <string_view>

namespace norvane {

Result<TextWithEol> read_text_with_eol(const std::string& path, std::uint64_t max_bytes = kMaxReadBytes);
Result<Unit> write_text_with_eol(const std::string& path, std::string_view content,
                                 std::string_view eol, bool bom = false);

// The record of reading `path` as a document: its text and line ending, `lossy` set
// when bytes that were not UTF-8 had to be replaced; or the failure (a file over
// `max_bytes` among them).
FileResult read_file_result(const std::string& path, std::uint64_t max_bytes = kMaxReadBytes);

// Take `inv` over and answer it with the record of reading `path`, or of saving
// `content` to `path` (the success record has no text), once done on the background.
void read_in_background(Invocation& inv, std::string path);
void save_in_background(Invocation& inv, std::string path, std::string content, std::string eol, bool bom);

void read_text_file_command(Invocation& inv);
void write_text_file_command(Invocation& inv);

}  // namespace norvane

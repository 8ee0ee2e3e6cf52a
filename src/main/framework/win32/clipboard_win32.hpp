// The Windows clipboard, called directly: Unicode text in and out, and one path as a
// file-drop list, the way the file manager's own copy places a file.
#pragma once

#include "framework/result.hpp"

#include <string>

namespace norvane::win32 {

// The clipboard's Unicode text up to its first NUL, or the empty text when the
// clipboard cannot be opened, holds no text or cannot be read.
std::string read_clipboard_text();

// Replaces the clipboard's content with `text` as Unicode text (LF stays LF). A
// failure is "OSError(N): " and the system's message.
Result<Unit> write_clipboard_text(const std::string& text);

// Replaces the clipboard's content with a file-drop list holding `path`, neither
// tested nor changed. A failure is one of five fixed texts.
Result<Unit> copy_file_to_clipboard(const std::string& path);

// The file-drop block (DROPFILES, wide names) for one path: 2 × n + 24 bytes.
std::string drop_files_block(const std::wstring& path);

// "OSError(N): " and the system's message for `code`, as the clipboard commands
// report a failure.
std::string clipboard_error_text(unsigned long code);

}  // namespace norvane::win32

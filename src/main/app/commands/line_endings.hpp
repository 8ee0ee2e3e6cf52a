// Document text keeps LF line breaks only; the file's line ending travels beside
// it and is put back once, on writing.
#pragma once

#include <string>
#include <string_view>

namespace norvane {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

struct TextWithEol {
  std::string text;  // valid UTF-8, no CR at all
  std::string eol;   // "\r\n" or "\n"
};

// A file's bytes as document text: UTF-8 with each invalid sequence replaced by
// U+FFFD (as browsers decode), one leading byte-order mark dropped, the ending
// "\r\n" when any CR LF occurs, and every CR LF or lone CR turned into LF.
TextWithEol decode_document(std::string_view bytes);

// The bytes to write: every LF becomes CR LF when `eol` is exactly "\r\n";
// otherwise the content is written as it is.
std::string encode_document(std::string_view content, std::string_view eol);
bool encoding_changes_bytes(std::string_view eol);

}  // namespace norvane

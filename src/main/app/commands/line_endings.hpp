// Document text keeps LF line breaks only; the file's line ending travels beside
// it and is put back once, on writing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace norvane {

struct TextWithEol {
  std::string text;  // valid UTF-8, no CR at all
  std::string eol;   // "\r\n" or "\n"
  bool lossy = false;  // some bytes were not UTF-8 and were replaced: saving would change them
};

// A file's bytes as document text: UTF-8 with each invalid sequence replaced by
// U+FFFD (as browsers decode), one leading byte-order mark dropped, the ending
// "\r\n" when any CR LF occurs, and every CR LF or lone CR turned into LF.
// Works in the given buffer when the bytes are valid UTF-8.
TextWithEol decode_document(std::string bytes);

// Hands the bytes of `content` written with `eol` to `write`, in pieces of bounded
// size so that a large document is never copied whole: every LF becomes CR LF when
// `eol` is exactly "\r\n"; any other ending leaves the bytes as they are. Stops and
// answers false at the first piece that `write` refuses.
bool encode_document(std::string_view content, std::string_view eol,
                     const std::function<bool(std::string_view)>& write);

}  // namespace norvane

#include "app/commands/line_endings.hpp"

#include "framework/utf8.hpp"

#include <cstring>

namespace norvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kPieceBytes = 256 * 1024;

// Moves text[from..] to the front while turning CR LF and lone CR into LF, in one
// pass and in place; answers true when a CR LF was seen.
bool normalise_line_breaks(std::string& text, std::size_t from) {
  char* const begin = text.data();
  char* const end = begin + text.size();
  char* in = begin + from;
  char* out = begin;
  bool crlf = false;
  while (in != end) {
    char* cr = static_cast<char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    char* stop = cr == nullptr ? end : cr;
    const auto run = static_cast<std::size_t>(stop - in);
    if (out != in) std::memmove(out, in, run);
    out += run;
    in = stop;
    if (in == end) break;
    *out++ = '\n';
    ++in;
    if (in != end && *in == '\n') {
      crlf = true;
      ++in;
    }
  }
  text.resize(static_cast<std::size_t>(out - begin));
  return crlf;
}

}  // namespace

TextWithEol decode_document(std::string bytes) {
  TextWithEol doc;
  doc.lossy = !utf8::is_valid(bytes);
  doc.text = doc.lossy ? utf8::decode_lossy(bytes) : std::move(bytes);
  // Decoding comes first, so only the UTF-8 form of the mark is recognised, once.
  const bool mark = std::string_view(doc.text).substr(0, kByteOrderMark.size()) == kByteOrderMark;
  doc.eol = normalise_line_breaks(doc.text, mark ? kByteOrderMark.size() : 0) ? "\r\n" : "\n";
  return doc;
}

bool encode_document(std::string_view content, std::string_view eol,
                     const std::function<bool(std::string_view)>& write) {
  if (eol != "\r\n") return content.empty() || write(content);
  std::string piece;
  piece.reserve(kPieceBytes);
  const auto flush = [&] {
    const bool ok = piece.empty() || write(piece);
    piece.clear();
    return ok;
  };
  std::size_t from = 0;
  while (from < content.size()) {
    const std::size_t lf = content.find('\n', from);
    const std::size_t stop = lf == std::string_view::npos ? content.size() : lf;
    const std::string_view run = content.substr(from, stop - from);
    if (piece.size() + run.size() + 2 > kPieceBytes) {
      if (!flush()) return false;
      // A long stretch without line breaks goes out as it is.
      if (run.size() + 2 > kPieceBytes && !write(run)) return false;
    }
    if (run.size() + 2 <= kPieceBytes) piece += run;
    if (lf != std::string_view::npos) piece += "\r\n";
    from = stop + 1;
  }
  return flush();
}

}  // namespace norvane

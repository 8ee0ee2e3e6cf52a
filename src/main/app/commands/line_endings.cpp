#include "app/commands/line_endings.hpp"

#include "framework/utf8.hpp"

#include <algorithm>
#include <cstring>

namespace norvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Turns CR LF and lone CR into LF in place, in one pass; true when a CR LF was seen.
bool normalise_line_breaks(std::string& text) {
  char* const begin = text.data();
  char* const end = begin + text.size();
  char* cr = static_cast<char*>(std::memchr(begin, '\r', text.size()));
  if (cr == nullptr) return false;
  bool crlf = false;
  char* out = cr;
  char* in = cr;
  while (in != end) {
    // `in` is at a CR here.
    *out++ = '\n';
    ++in;
    if (in != end && *in == '\n') {
      crlf = true;
      ++in;
    }
    char* next = static_cast<char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    char* stop = next == nullptr ? end : next;
    const auto run = static_cast<std::size_t>(stop - in);
    std::memmove(out, in, run);
    out += run;
    in = stop;
  }
  text.resize(static_cast<std::size_t>(out - begin));
  return crlf;
}

}  // namespace

TextWithEol decode_document(std::string_view bytes) {
  TextWithEol doc;
  doc.text = utf8::decode_lossy(bytes);
  // Decoding comes first, so only the UTF-8 form of the mark is recognised, once.
  if (std::string_view(doc.text).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    doc.text.erase(0, kByteOrderMark.size());
  }
  doc.eol = normalise_line_breaks(doc.text) ? "\r\n" : "\n";
  return doc;
}

bool encoding_changes_bytes(std::string_view eol) { return eol == kCrLf; }

std::string encode_document(std::string_view content, std::string_view eol) {
  if (!encoding_changes_bytes(eol)) return std::string(content);
  const auto lines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
  std::string out;
  out.reserve(content.size() + lines);
  std::size_t from = 0;
  while (from < content.size()) {
    const std::size_t lf = content.find('\n', from);
    if (lf == std::string_view::npos) {
      out.append(content, from);
      break;
    }
    out.append(content, from, lf - from);
    out += "\r\n";
    from = lf + 1;
  }
  return out;
}

}  // namespace norvane

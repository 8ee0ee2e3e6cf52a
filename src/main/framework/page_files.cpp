#include "framework/page_files.hpp"

#include "framework/utf8.hpp"

#include <brotli/decode.h>

namespace norvane {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return utf8::decode_lossy(out);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::string> PageFiles::get(const std::string& key) const {
  const auto it = table_.find(key);
  if (it == table_.end()) return std::nullopt;
  std::string out(it->second.original_size, '\0');
  std::size_t out_size = out.size();
  const auto rc = BrotliDecoderDecompress(it->second.size, it->second.data, &out_size,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  out.resize(out_size);
  return out;
}

std::string PageFiles::key_for(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) return "/index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return "/" + decoded;
}

std::string PageFiles::content_type_for(std::string_view key) {
  if (ends_with(key, ".html")) return "text/html; charset=utf-8";
  if (ends_with(key, ".css")) return "text/css; charset=utf-8";
  if (ends_with(key, ".js")) return "text/javascript; charset=utf-8";
  if (ends_with(key, ".png")) return "image/png";
  if (ends_with(key, ".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

ServedFile PageFiles::serve(std::string_view request_path) const {
  const std::string key = key_for(request_path);
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (auto bytes = get(candidate)) {
      return {candidate, content_type_for(candidate), std::move(*bytes)};
    }
  }
  return {"/index.html", content_type_for("/index.html"), {}};
}

}  // namespace norvane

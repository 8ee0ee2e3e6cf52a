/*
 * Maps a page's request path to an embedded file. key_for turns the path into a table key, and
 * resolve tries that key and its fallbacks. get returns the file's bytes, decompressing them when
 * they are stored compressed. serve puts these together, with the index page as its last resort.
 */
#include "framework/page_files.hpp"

#include "framework/utf8.hpp"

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
    // A '%' counts only when two hex digits follow; otherwise it stays literal. Decoded bytes that
    // are not UTF-8 become U+FFFD.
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
  if (!it->second.compressed) return std::string(reinterpret_cast<const char*>(it->second.data), it->second.size);
  return decompress_embedded(it->second);
}

std::string PageFiles::key_for(std::string_view path) {
  // Example: "/docs/%C3%A9/?x=1" loses its query and trailing slash and becomes the key "/docs/é".
  // Both "" and "/" become "/index.html".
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

std::optional<ResolvedFile> PageFiles::resolve(std::string_view request_path) const {
  const std::string key = key_for(request_path);
  // Tried in order: the key, the key plus ".html", the key plus "/index.html", then the index
  // page. An unknown path therefore serves the index page whenever the table has one.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (const auto it = table_.find(candidate); it != table_.end()) {
      return ResolvedFile{candidate, content_type_for(candidate), &it->second};
    }
  }
  return std::nullopt;
}

ServedFile PageFiles::serve(std::string_view request_path) const {
  if (const auto found = resolve(request_path)) {
    if (auto bytes = get(found->key)) return {found->key, found->content_type, std::move(*bytes)};
  }
  // Reached when nothing resolves or get gives no bytes; the body is then empty.
  return {"/index.html", content_type_for("/index.html"), {}};
}

}  // namespace norvane

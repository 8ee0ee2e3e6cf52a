// The page files compiled into the program and the resolution of a request
// address to one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// One embedded file: brotli-compressed bytes and the size they decompress to, or
// (where the program carries no decoder) the bytes as they are.
struct EmbeddedFile {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t original_size;
  bool compressed = true;
};

struct ServedFile {
  std::string key;           // e.g. "/index.html"
  std::string content_type;  // e.g. "text/html; charset=utf-8"
  std::string bytes;
};

// The file a request path resolves to, its bytes as embedded.
struct ResolvedFile {
  std::string key;
  std::string content_type;
  const EmbeddedFile* file;
};

// The original bytes of a compressed file, or none when they cannot be had (on a
// platform whose program carries no decoder, always none).
std::optional<std::string> decompress_embedded(const EmbeddedFile& file);

class PageFiles {
 public:
  PageFiles() = default;
  explicit PageFiles(std::map<std::string, EmbeddedFile> table) : table_(std::move(table)) {}

  // The decompressed bytes of the file under `key`, or none.
  std::optional<std::string> get(const std::string& key) const;

  // Resolves a request path (what follows the origin, e.g. "/a/b?x#y") to a file.
  // Every address yields a file: an unknown one gets the markup.
  ServedFile serve(std::string_view request_path) const;
  // The same resolution without decompressing: none when not even the markup exists.
  std::optional<ResolvedFile> resolve(std::string_view request_path) const;

  // The key that `serve` looks up for a request path, before the fallbacks.
  static std::string key_for(std::string_view request_path);
  static std::string content_type_for(std::string_view key);

 private:
  std::map<std::string, EmbeddedFile> table_;
};

}  // namespace norvane

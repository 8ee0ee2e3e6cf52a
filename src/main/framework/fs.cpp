// What reads the same on every system: the fixed failure texts, and the path rules
// once the system's separators and roots are known.
#include "framework/fs.hpp"

#include <algorithm>

namespace norvane::fs {

bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

Failure not_regular_failure() { return Failure{"不是普通文件，无法打开"}; }

// Whole MiB, rounded down: 67108864 bytes gives 64, and a limit under 1 MiB shows 0.
Failure too_large_failure(std::uint64_t max_bytes) {
  return Failure{"文件过大（超过 " + std::to_string(max_bytes >> 20) + " MiB），无法打开"};
}

Result<std::string> read_to_end(std::uint64_t size_hint, std::uint64_t max_bytes, const ReadSome& read_some) {
  // One byte past the hint: a file of exactly hint bytes never fills the buffer, so the next read
  // returns 0 without growing it.
  std::string bytes = read_buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size_hint, max_bytes) + 1));
  std::size_t filled = 0;
  for (;;) {
    // A full buffer already larger than max_bytes holds max_bytes + 1 bytes, which proves the file
    // too large.
    if (filled == bytes.size()) {
      if (bytes.size() > max_bytes) return too_large_failure(max_bytes);
      // Doubles, capped at max_bytes + 1: with hint 10 and max 100 the size goes 11, 22, 44, 88,
      // 101.
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, max_bytes + 1)));
    }
    auto got = read_some(bytes.data() + filled, bytes.size() - filled);
    if (!got.ok()) return Failure{got.error()};
    if (got.value() == 0) break;
    filled += got.value();
  }
  if (filled > max_bytes) return too_large_failure(max_bytes);
  bytes.resize(filled);
  return bytes;
}

std::string path_join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // An empty folder also gets the separator: ("", "a") gives "/a" on POSIX, while ("docs/", "a")
  // gives "docs/a".
  if (joined.empty() || !is_separator(joined.back())) joined += preferred_separator();
  joined += name;
  return joined;
}

std::string last_path_component(std::string_view path) {
  // The root is dropped first so a drive or share is never answered as a component.
  path.remove_prefix(root_length(path));
  // Walk the components from the end: empty ones (separators) and "." are skipped.
  std::size_t end = path.size();
  while (end > 0) {
    std::size_t begin = end;
    while (begin > 0 && !is_separator(path[begin - 1])) --begin;
    const std::string_view component = path.substr(begin, end - begin);
    if (!component.empty() && component != ".") {
      // For "a/b/./" the empty and "." components are passed over and "b" is answered; ".."
      // answers empty instead of stepping back.
      return component == ".." ? std::string() : std::string(component);
    }
    if (begin == 0) break;
    // Steps over the separator just before the component.
    end = begin - 1;
  }
  return {};
}

}  // namespace norvane::fs

#include "framework/utf8.hpp"

#if NORVANE_SIMDJSON
#include <simdjson.h>
#endif

namespace norvane::utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `i`, or the length of the maximal
// invalid prefix (at least 1) with `valid` set to false.
// Inline: validating a whole document calls it for every non-ASCII character.
inline std::size_t next_sequence(std::string_view s, std::size_t i, bool& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  valid = true;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    const unsigned char b = byte(i + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  if (k == need + 1) return k;
  valid = false;
  return k;  // the lead byte plus the continuation bytes that were still acceptable
}

}  // namespace

std::string decode_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    bool valid = false;
    const std::size_t n = next_sequence(s, i, valid);
    if (valid) {
      out.append(s.substr(i, n));
    } else {
      out.append(kReplacement);
    }
    i += n;
  }
  return out;
}

std::string_view first_characters(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < s.size(); ++n) {
    bool valid = false;
    i += next_sequence(s, i, valid);
  }
  return s.substr(0, i);
}

bool is_valid(std::string_view s) {
#if NORVANE_SIMDJSON
  // A whole document is checked on every read and save: with the processor's vector
  // instructions, about ten times faster than the loop below (which Windows keeps).
  return simdjson::validate_utf8(s.data(), s.size());
#else
  std::size_t i = 0;
  while (i < s.size()) {
    bool valid = false;
    i += next_sequence(s, i, valid);
    if (!valid) return false;
  }
  return true;
#endif
}

}  // namespace norvane::utf8

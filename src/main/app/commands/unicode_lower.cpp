/*
 * Lower-cases UTF-8 text by the full Unicode mapping. ASCII letters change directly, U+0130
 * becomes two code points, capital sigma depends on its Final_Sigma context, and every other code
 * point goes through the generated run table. Code points are decoded and re-encoded by hand. Both
 * lookups binary-search tables that must be sorted by first code point, with no overlaps.
 */
#include "app/commands/unicode_lower.hpp"

#include "app/commands/unicode_case_tables.hpp"

#include <algorithm>
#include <cstdint>

namespace norvane {
namespace {

using namespace unicode_tables;

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kSmallSigma = 0x3C3;
constexpr char32_t kFinalSigma = 0x3C2;
constexpr char32_t kCapitalIWithDot = 0x130;

// upper_bound finds the first range that starts after cp, so only the range before it can hold cp.
// With ranges [5,9] and [20,30]: 7 lands in [5,9], 12 falls past that range's end, and 3 has no
// range before it.
bool in_ranges(const CodeRange* ranges, std::size_t count, char32_t cp) {
  const CodeRange* end = ranges + count;
  const CodeRange* it = std::upper_bound(ranges, end, cp, [](char32_t c, const CodeRange& r) {
    return c < r.first;
  });
  return it != ranges && cp <= (it - 1)->last;
}

char32_t simple_lower(char32_t cp) {
  const LowerRun* end = kLowerRuns + kLowerRunCount;
  const LowerRun* it = std::upper_bound(kLowerRuns, end, cp, [](char32_t c, const LowerRun& r) {
    return c < r.first;
  });
  if (it == kLowerRuns) return cp;
  const LowerRun& run = *(it - 1);
  // A run covers every stride-th code point from its first one. In a run from 0x100 to 0x12F with
  // stride 2 and delta 1, 0x102 becomes 0x103 while 0x103 stays as it is.
  if (cp > run.last || (cp - run.first) % run.stride != 0) return cp;
  // The sum is taken in 64 bits so that a negative delta does not wrap around in unsigned
  // arithmetic.
  return static_cast<char32_t>(static_cast<std::int64_t>(cp) + run.delta);
}

bool case_ignorable(char32_t cp) { return in_ranges(kCaseIgnorable, kCaseIgnorableCount, cp); }
bool cased(char32_t cp) { return in_ranges(kCased, kCasedCount, cp); }

// The code point that starts at `i` in valid UTF-8, and its length.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    length = 2;
    // The two bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
    return (char32_t(lead & 0x1F) << 6) | (b(1) & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return (char32_t(lead & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  length = 4;
  return (char32_t(lead & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) |
         (char32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// The code point that ends just before `end`, moving `end` to its start.
char32_t decode_before(std::string_view s, std::size_t& end) {
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, stopping at the start of the
  // string.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t length = 0;
  const char32_t cp = decode_at(s, start, length);
  end = start;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Final_Sigma: a cased letter comes before (case-ignorable ones stepped over) and
// none comes after.
bool sigma_is_final(std::string_view s, std::size_t begin, std::size_t end) {
  std::size_t back = begin;
  bool cased_before = false;
  while (back > 0) {
    const char32_t cp = decode_before(s, back);
    if (case_ignorable(cp)) continue;
    cased_before = cased(cp);
    break;
  }
  // Only the first character on each side that is not case-ignorable decides. In "ΑΣ" the cased Α
  // before makes the sigma a candidate, and with nothing after it the sigma is final; in "ΑΣΑ" the
  // cased Α after it keeps the sigma small.
  if (!cased_before) return false;
  std::size_t ahead = end;
  while (ahead < s.size()) {
    std::size_t length = 0;
    const char32_t cp = decode_at(s, ahead, length);
    ahead += length;
    if (case_ignorable(cp)) continue;
    return !cased(cp);
  }
  return true;
}

}  // namespace

std::string lower_case_full(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // ASCII bytes are whole code points and need no table: only A to Z change.
      out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
      ++i;
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = decode_at(text, i, length);
    if (cp == kCapitalIWithDot) {
      // U+0130's full lower-case form is two code points, which a table of single code points
      // cannot give, so it is handled here; it grows from two bytes to three.
      out += "i\xCC\x87";  // i followed by U+0307 COMBINING DOT ABOVE
    } else if (cp == kCapitalSigma) {
      // The context is judged on the input text, around the sigma's own bytes from i to i +
      // length, not on the output built so far.
      append_utf8(out, sigma_is_final(text, i, i + length) ? kFinalSigma : kSmallSigma);
    } else {
      append_utf8(out, simple_lower(cp));
    }
    i += length;
  }
  return out;
}

}  // namespace norvane

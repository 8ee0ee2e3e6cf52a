// UTF-8 decoding with replacement, as the WHATWG encoding standard does it.
#pragma once

#include <string>
#include <string_view>

namespace norvane::utf8 {

// Returns `bytes` with each maximal invalid subsequence replaced by one U+FFFD.
std::string decode_lossy(std::string_view bytes);

// True when `bytes` is valid UTF-8.
bool is_valid(std::string_view bytes);

// The first `count` characters of `text`, never cutting one in two (an invalid
// sequence counts as one character).
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace norvane::utf8

// The entry of every message a page sends: who sent it is settled before the text
// is looked at, and the text is parsed with a bound on its nesting, so that no
// message, however hostile, can make the host recurse without end.
#pragma once

#include "framework/json.hpp"
#include "framework/long_texts.hpp"
#include "framework/result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// Deeper messages are refused: no command of the program nests anywhere near this.
inline constexpr std::size_t kMaxMessageDepth = 512;

inline constexpr const char* kMalformedMessage = "malformed command message";

struct PageMessage {
  bool trusted = false;  // from the program's own page, through the injected API
  std::string command;
  Json args;  // an object; an absent or null `args` is an empty one
  LongTexts texts;  // the arguments' long texts, beside them (see long_texts.hpp)
};

// True when the message comes from the program's own page through the injected
// API: the view shows the own origin and the text opens with the page token as its
// first member, exactly as the API writes it. Looks at nothing but that prefix.
bool sent_by_own_page(std::string_view text, bool own_origin, std::string_view token);

// True when `uri` is an address on `origin` ("scheme://host"): the origin itself, or
// it followed by a path. Whatever a view shows is checked this way before its
// messages count as the program's own.
bool is_on_origin(std::string_view uri, std::string_view origin);

// JSON text parsed without recursion, refused (none) beyond `max_depth` levels of
// objects and arrays, or when it is not valid JSON.
std::optional<Json> parse_json_bounded(std::string_view text, std::size_t max_depth);

// The message `{"token":…,"cmd":…,"args":…}` as the framework acts on it, or the
// rejection text kMalformedMessage. Documents' texts may travel beside the JSON as
// `long_texts`: the message then names the places in its arguments that each fills,
// `"longTexts":[["/content"]]`, and holds null there; the texts must be valid UTF-8.
Result<PageMessage> read_page_message(std::string_view text, bool own_origin, std::string_view token,
                                      std::vector<std::string> long_texts = {});

}  // namespace norvane

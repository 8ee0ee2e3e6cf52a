// JSON values as the framework passes them between host and pages.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace norvane {

// Ordered: records keep their keys in the order they were written.
using Json = nlohmann::ordered_json;

// Every string that reaches the JSON library must be valid UTF-8: file names and
// arguments from the system may not be. Invalid bytes become U+FFFD, one per maximal
// invalid subsequence, the way browsers decode.
std::string valid_utf8(std::string_view bytes);

// Compact JSON text with non-ASCII characters written as they are.
std::string to_json_text(const Json& value);

// Appends valid UTF-8 `text` as a JSON string, exactly as to_json_text writes one,
// without making a JSON value of it first: for a document's text.
void append_json_string(std::string& out, std::string_view text);

}  // namespace norvane

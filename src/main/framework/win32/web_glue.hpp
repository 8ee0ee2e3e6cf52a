// The parts of the web-view window that need no web view: where its data lives, which
// addresses are the program's own, and the text that travels between host and page.
#pragma once

#include "framework/json.hpp"
#include "framework/page_files.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace norvane::win32 {

// The page's origin. The host answers every request to it itself, so nothing under
// this (reserved, never resolvable) name is ever fetched from a network.
inline constexpr const char* kPageOrigin = "https://norvane.example";

// The web view's data folder: one per user and program, so that every window shares
// the page's local storage and it survives restarts.
std::wstring web_data_folder(std::wstring_view local_app_data, std::string_view identifier);

// True when `uri` is an address on the page's origin.
bool is_page_origin(std::string_view uri);

// A page message as the injected script posts it: "<id>:<message>", where the id is a
// request number to answer, or "drop" for a file drop.
struct PostedMessage {
  std::string id;
  std::string_view text;
};
std::optional<PostedMessage> split_posted_message(std::string_view posted);

// The JSON text posted to the page: the answer to request `id` (its value written as
// JSON text, a long text in its place), and a host event.
std::string answer_json(std::string_view id, bool ok, std::string_view value_json);
std::string event_json(const std::string& name, const std::string& payload_json);

// The response headers for an embedded page file. A compressed file goes out as it
// is embedded: the web view decodes brotli itself, so the program needs no decoder.
std::string page_response_headers(const ResolvedFile& file);

// The pointer position, in physical pixels, of a drop message "{"token":…,"x":…,"y":…}"
// from the program's own page, or none for anything else.
std::optional<Json> drop_position(std::string_view text, bool own_origin, std::string_view token);

}  // namespace norvane::win32

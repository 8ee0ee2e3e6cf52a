/*
 * Builds the host-side text for the web-view window: the data folder path, the origin test, the
 * split of and answers to messages the page posts, and the headers of served page files. None of
 * it touches the web view itself.
 */
#include "framework/win32/web_glue.hpp"

#include "framework/page_message.hpp"
#include "framework/win32/wide.hpp"

namespace norvane::win32 {

std::wstring web_data_folder(std::wstring_view local_app_data, std::string_view identifier) {
  std::wstring folder(local_app_data);
  // A separator is added only when missing, so a base with or without a trailing slash gives one
  // separator before the identifier; an empty base gives the identifier alone.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
  return folder + wide(identifier);
}

bool is_page_origin(std::string_view uri) { return is_on_origin(uri, kPageOrigin); }

std::optional<PostedMessage> split_posted_message(std::string_view posted) {
  const auto colon = posted.find(':');
  // The id must be 1 to 16 characters before the first colon. "12:{...}" splits into "12" and
  // "{...}", while ":x" or a 17-digit id is refused.
  if (colon == std::string_view::npos || colon == 0 || colon > 16) return std::nullopt;
  const std::string_view id = posted.substr(0, colon);
  // Only all-digit ids or "drop" pass, which lets answer_json write the id unquoted.
  const bool number = id.find_first_not_of("0123456789") == std::string_view::npos;
  if (!number && id != "drop") return std::nullopt;
  return PostedMessage{std::string(id), posted.substr(colon + 1)};
}

std::string answer_json(std::string_view id, bool ok, std::string_view value_json) {
  // The id is digits only (split_posted_message), so it stands as a JSON number.
  return "{\"answer\":" + std::string(id) + ",\"ok\":" + (ok ? "true" : "false") +
         ",\"value\":" + std::string(value_json) + "}";
}

std::string event_json(const std::string& name, const std::string& payload_json) {
  return "{\"event\":" + to_json_text(Json(valid_utf8(name))) + ",\"payload\":" + payload_json + "}";
}

std::string page_response_headers(const ResolvedFile& file) {
  // Never kept in the web view's cache: the next version of the program serves other files.
  std::string headers = "Content-Type: " + file.content_type + "\r\nContent-Length: " +
                        std::to_string(file.file->size) + "\r\nCache-Control: no-store";
  if (file.file->compressed) headers += "\r\nContent-Encoding: br";
  return headers;
}

std::optional<Json> drop_position(std::string_view text, bool own_origin, std::string_view token) {
  if (!sent_by_own_page(text, own_origin, token)) return std::nullopt;
  const auto message = parse_json_bounded(text, 2);
  if (!message || !message->is_object()) return std::nullopt;
  const auto x = message->find("x"), y = message->find("y");
  if (x == message->end() || y == message->end() || !x->is_number() || !y->is_number()) return std::nullopt;
  return Json{{"x", *x}, {"y", *y}};
}

}  // namespace norvane::win32

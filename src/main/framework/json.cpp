#include "framework/json.hpp"

#include "framework/utf8.hpp"

namespace norvane {

std::string valid_utf8(std::string_view bytes) { return utf8::decode_lossy(bytes); }

std::string to_json_text(const Json& value) {
  // Replace rather than throw: a stray byte must never end the program inside a callback.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace norvane

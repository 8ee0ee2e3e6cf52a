#include "framework/page_message.hpp"

#include "framework/utf8.hpp"

namespace norvane {
namespace {

// Builds the value as the library's own reader does, but stops at the first
// object or array that would go deeper than allowed.
class BoundedDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  BoundedDomParser(Json& result, std::size_t max_depth) : Base(result, false), max_depth_(max_depth) {}

  bool start_object(std::size_t elements) { return enter() && Base::start_object(elements); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t elements) { return enter() && Base::start_array(elements); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  bool enter() { return ++depth_ <= max_depth_; }

  std::size_t depth_ = 0;
  std::size_t max_depth_;
};

}  // namespace

bool sent_by_own_page(std::string_view text, bool own_origin, std::string_view token) {
  if (!own_origin || token.empty()) return false;
  constexpr std::string_view opening = "{\"token\":\"";
  if (text.size() < opening.size() + token.size() + 1 || text.substr(0, opening.size()) != opening) return false;
  const std::string_view sent = text.substr(opening.size(), token.size());
  // Compared in full whatever differs first, so the time taken tells nothing.
  unsigned char differs = 0;
  for (std::size_t i = 0; i < token.size(); ++i) differs |= static_cast<unsigned char>(sent[i] ^ token[i]);
  return differs == 0 && text[opening.size() + token.size()] == '"';
}

bool is_on_origin(std::string_view uri, std::string_view origin) {
  return uri.substr(0, origin.size()) == origin && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

std::optional<Json> parse_json_bounded(std::string_view text, std::size_t max_depth) {
  Json result;
  BoundedDomParser reader(result, max_depth);
  try {
    if (!Json::sax_parse(text, &reader) || reader.is_errored()) return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return result;
}

namespace {

// The places of each text as the message names them: a list of lists of pointers, one per text.
std::optional<std::vector<std::vector<std::string>>> named_places(const Json& named, std::size_t count) {
  if (!named.is_array() || named.size() != count) return std::nullopt;
  std::vector<std::vector<std::string>> places;
  for (const Json& list : named) {
    if (!list.is_array()) return std::nullopt;
    auto& into = places.emplace_back();
    for (const Json& place : list) {
      if (!place.is_string()) return std::nullopt;
      into.push_back(place.get<std::string>());
    }
  }
  return places;
}

}  // namespace

Result<PageMessage> read_page_message(std::string_view text, bool own_origin, std::string_view token,
                                      std::vector<std::string> long_texts) {
  PageMessage message;
  message.trusted = sent_by_own_page(text, own_origin, token);
  std::optional<Json> parsed = parse_json_bounded(text, kMaxMessageDepth);
  if (!parsed || !parsed->is_object()) return Failure{kMalformedMessage};
  const auto cmd = parsed->find("cmd");
  if (cmd == parsed->end() || !cmd->is_string()) return Failure{kMalformedMessage};
  message.command = cmd->get<std::string>();
  if (const auto args = parsed->find("args"); args != parsed->end() && !args->is_null()) {
    message.args = std::move(*args);
  } else {
    message.args = Json::object();
  }
  const auto named = parsed->find("longTexts");
  if (named == parsed->end() && long_texts.empty()) return message;
  // Both or neither, one list of places per text; a text never replaces what the JSON holds.
  if (named == parsed->end()) return Failure{kMalformedMessage};
  auto places = named_places(*named, long_texts.size());
  if (!places) return Failure{kMalformedMessage};
  for (std::size_t i = 0; i < long_texts.size(); ++i) {
    message.texts.push_back(LongText{std::move((*places)[i]), std::move(long_texts[i])});
  }
  if (!texts_fit(message.args, message.texts)) return Failure{kMalformedMessage};
  return message;
}

}  // namespace norvane

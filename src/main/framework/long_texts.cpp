/*
 * Keeps long texts attached to the JSON values they fill. Places are JSON pointers with ~0 and ~1
 * escapes. resolve follows a place through objects and arrays, and texts_fit uses it to check a
 * page's message. The take and put functions split or join payloads by cutting or prefixing each
 * place's leading token, so a text goes wherever its value goes. JoinedWriter writes a value's
 * JSON text with each text in place of its null.
 */
#include "framework/long_texts.hpp"

#include "framework/utf8.hpp"

#include <map>
#include <optional>
#include <set>

namespace norvane {
namespace {

// Escapes each character as a JSON pointer token does: '~' becomes "~0" and '/' becomes "~1".
// Example: key "a/b~" becomes "/a~1b~0".
void append_token(std::string& place, std::string_view token) {
  place += '/';
  for (const char c : token) {
    if (c == '~') {
      place += "~0";
    } else if (c == '/') {
      place += "~1";
    } else {
      place += c;
    }
  }
}

// The next token of `place` from `at` (just after a '/'), unescaped; none when an escape is broken.
std::optional<std::string> next_token(std::string_view place, std::size_t& at) {
  std::string token;
  for (; at < place.size() && place[at] != '/'; ++at) {
    if (place[at] != '~') {
      token += place[at];
      continue;
    }
    // A '~' must be followed by '0' or '1'. A "~2" or a trailing '~' makes the whole place
    // invalid.
    if (++at == place.size() || (place[at] != '0' && place[at] != '1')) return std::nullopt;
    token += place[at] == '0' ? '~' : '/';
  }
  return token;
}

std::optional<std::size_t> array_index(const std::string& token) {
  // Rejects the empty token, leading zeros such as "01", and any non-digit. The nine-digit cap
  // keeps the index well inside size_t.
  if (token.empty() || token.size() > 9 || (token.size() > 1 && token[0] == '0')) return std::nullopt;
  std::size_t index = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  return index;
}

// The value a place points to, or none.
const Json* resolve(const Json& json, std::string_view place) {
  const Json* at = &json;
  std::size_t i = 0;
  while (i < place.size()) {
    // The empty place is the root. Any other place must start with '/', so "content" without a
    // slash resolves to nothing.
    if (place[i++] != '/') return nullptr;
    const auto token = next_token(place, i);
    if (!token) return nullptr;
    if (at->is_object()) {
      const auto it = at->find(*token);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array()) {
      const auto index = array_index(*token);
      if (!index || *index >= at->size()) return nullptr;
      at = &(*at)[*index];
    } else {
      return nullptr;
    }
  }
  return at;
}

// `place` seen from inside the value at `prefix`, or none when it lies elsewhere.
std::optional<std::string> inside(const std::string& place, const std::string& prefix) {
  // Example: prefix "/doc" turns "/doc" into "" and "/doc/text" into "/text". It does not match
  // "/docs/0", because the next character there is not '/'.
  if (place.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  if (place.size() == prefix.size()) return std::string();
  if (place[prefix.size()] != '/') return std::nullopt;
  return place.substr(prefix.size());
}

// Moves the texts, or the places of a text, that lie inside `prefix` from `from` to `to`; a
// text with places on both sides is copied, so that each value holds its own.
void move_texts_inside(LongTexts& from, LongTexts& to, const std::string& prefix) {
  LongTexts kept;
  for (LongText& t : from) {
    LongText in, out;
    for (const std::string& place : t.places) {
      if (auto seen = inside(place, prefix)) {
        in.places.push_back(std::move(*seen));
      } else {
        out.places.push_back(place);
      }
    }
    // A text with no place inside the prefix stays whole in `from`, in its original order.
    if (in.places.empty()) {
      kept.push_back(std::move(t));
      continue;
    }
    if (out.places.empty()) {
      in.text = std::move(t.text);
    } else {
      // The text is copied only when its places lie on both sides; when all lie inside, it moves
      // without a copy.
      in.text = t.text;
      out.text = std::move(t.text);
      kept.push_back(std::move(out));
    }
    to.push_back(std::move(in));
  }
  from = std::move(kept);
}

void put_texts_under(Payload& into, std::string_view prefix_token, LongTexts&& texts) {
  std::string prefix;
  append_token(prefix, prefix_token);
  for (LongText& t : texts) {
    // Example: a text at "/text", pushed as element 2, ends up at "/2/text". The root place ""
    // becomes "/2".
    for (std::string& place : t.places) place.insert(0, prefix);
    into.texts.push_back(std::move(t));
  }
}

class JoinedWriter {
 public:
  // Keeps pointers to the texts, so the list passed in must outlive the writer.
  explicit JoinedWriter(const LongTexts& texts) {
    for (const LongText& t : texts) {
      for (const std::string& place : t.places) at_[place] = &t.text;
    }
  }
  void write(const Json& value) {
    // place_ is the pointer of the value being written. A place named by a text writes that text
    // as a JSON string, whatever the value there holds.
    if (const auto it = at_.find(place_); it != at_.end()) {
      append_json_string(out_, *it->second);
      return;
    }
    // The place grows by one token for each member or element and is cut back to this depth
    // afterwards, so siblings never see each other's tokens.
    const std::size_t depth = place_.size();
    if (value.is_object()) {
      out_ += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out_ += ',';
        first = false;
        out_ += to_json_text(Json(key));
        out_ += ':';
        append_token(place_, key);
        write(member);
        place_.resize(depth);
      }
      out_ += '}';
    } else if (value.is_array()) {
      out_ += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out_ += ',';
        append_token(place_, std::to_string(i));
        write(value[i]);
        place_.resize(depth);
      }
      out_ += ']';
    } else {
      // Scalars, and nulls with no text, use to_json_text, so the output matches dumping the
      // joined value.
      out_ += to_json_text(value);
    }
  }
  std::string take() { return std::move(out_); }

 private:
  std::map<std::string, const std::string*, std::less<>> at_;
  std::string place_;
  std::string out_;
};

}  // namespace

std::string member_place(std::string_view key) {
  std::string place;
  append_token(place, key);
  return place;
}

bool texts_fit(const Json& json, const LongTexts& texts) {
  std::set<std::string_view> seen;
  for (const LongText& t : texts) {
    // A text with no places would fill nothing.
    if (t.places.empty() || !utf8::is_valid(t.text)) return false;
    for (const std::string& place : t.places) {
      // A place named twice, by one text or by two, rejects the whole message.
      if (!seen.insert(place).second) return false;
      const Json* at = resolve(json, place);
      if (at == nullptr || !at->is_null()) return false;
    }
  }
  return true;
}

Payload take_member(Payload& from, std::string_view key) {
  Payload out;
  // When `from` is not an object or lacks the key, the result is a null payload and `from` is
  // unchanged.
  if (!from.json.is_object()) return out;
  const auto it = from.json.find(key);
  if (it == from.json.end()) return out;
  out.json = std::move(*it);
  from.json.erase(it);
  move_texts_inside(from.texts, out.texts, member_place(key));
  return out;
}

std::vector<Payload> take_elements(Payload&& list) {
  std::vector<Payload> elements;
  if (!list.json.is_array()) return elements;
  // Element i takes the texts under "/i". Indices stay fixed because nothing is erased from the
  // list. Texts at the list's own root place "" stay in `list`.
  elements.resize(list.json.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    elements[i].json = std::move(list.json[i]);
    if (!list.texts.empty()) move_texts_inside(list.texts, elements[i].texts, member_place(std::to_string(i)));
  }
  return elements;
}

void put_member(Payload& into, std::string_view key, Payload&& value) {
  // An existing member with that key is replaced. A null `into` becomes an object, as nlohmann's
  // operator[] does.
  into.json[std::string(key)] = std::move(value.json);
  put_texts_under(into, key, std::move(value.texts));
}

void push_element(Payload& into, Payload&& value) {
  if (!into.json.is_array()) into.json = Json::array();
  // The index is taken before the push, so it is the new element's position.
  const std::string index = std::to_string(into.json.size());
  into.json.push_back(std::move(value.json));
  put_texts_under(into, index, std::move(value.texts));
}

std::string places_json(const LongTexts& texts) {
  Json places = Json::array();
  for (const LongText& t : texts) places.push_back(t.places);
  return to_json_text(places);
}

std::string joined_json_text(const Json& json, const LongTexts& texts) {
  if (texts.empty()) return to_json_text(json);
  JoinedWriter writer(texts);
  writer.write(json);
  return writer.take();
}

std::string json_text_with_texts(std::string json_text, const LongTexts& texts) {
  if (texts.empty()) return json_text;
  // The text is parsed again only when texts must be joined, because JoinedWriter walks a Json
  // value.
  return joined_json_text(Json::parse(json_text), texts);
}

}  // namespace norvane

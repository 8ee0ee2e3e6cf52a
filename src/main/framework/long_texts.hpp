// Long texts kept beside a JSON value instead of inside it: a document travels between
// page and host, and from window to window through the host, without being escaped,
// parsed or copied as JSON. Each text fills the places its list names, JSON pointers from
// the value's root ("/content", "/docs/0/text", "" for the value itself); in the value
// those places hold null. One text may fill several places (a document's text and its
// last saved text are often the same string), and then travels once.
#pragma once

#include "framework/json.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace norvane {

struct LongText {
  std::vector<std::string> places;
  std::string text;  // valid UTF-8
};
using LongTexts = std::vector<LongText>;

// A JSON value with its long texts beside it.
struct Payload {
  Json json;
  LongTexts texts;
};

// The JSON pointer of the member `key` of the root.
std::string member_place(std::string_view key);

// True when every place is a valid pointer to a null in `json`, named once over all the
// texts, and every text has a place and is valid UTF-8: what a message from a page must
// show before its texts are taken at their word.
bool texts_fit(const Json& json, const LongTexts& texts);

// The member `key` of the payload's object with the texts inside it, which leave `from`;
// null when there is none.
Payload take_member(Payload& from, std::string_view key);

// The elements of a list payload, each with its own texts.
std::vector<Payload> take_elements(Payload&& list);

// Puts `value` as the member `key` of the object `into`, or appends it to the list `into`.
void put_member(Payload& into, std::string_view key, Payload&& value);
void push_element(Payload& into, Payload&& value);

// The places as JSON text, one list of pointers per text: `[["/a","/b"],["/c"]]`.
std::string places_json(const LongTexts& texts);

// The value's JSON text with every text written into its places, exactly as to_json_text
// writes a value that holds them: for a page that takes no texts beside.
std::string joined_json_text(const Json& json, const LongTexts& texts);
// The same from the value's JSON text (small, with its texts beside).
std::string json_text_with_texts(std::string json_text, const LongTexts& texts);

}  // namespace norvane

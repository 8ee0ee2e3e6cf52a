/*
 * Turns the JavaScript values the page posts into a PostedMessage, and the host's answers back
 * into JavaScript values. read_posted_message accepts a plain string, or an array whose first
 * element is the JSON text and whose later elements are long texts. answer_value gets the JSON
 * text and the long texts that answer_envelope lifts out. It returns the text alone, or an array
 * of the text followed by the long texts. Strings cross in both directions as byte buffers with
 * explicit lengths.
 */
#include "framework/gtk/script_message.hpp"

namespace norvane::gtk {
namespace {

// The string's UTF-8 bytes, a NUL among them included.
std::string string_of(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // A null data pointer, which an empty buffer may give, becomes an empty string instead of being
  // passed to the constructor.
  std::string text(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

// The element at `index` when it is a string.
std::optional<std::string> string_at(JSCValue* array, unsigned index) {
  JSCValue* element = jsc_value_object_get_property_at_index(array, index);
  std::optional<std::string> text;
  if (jsc_value_is_string(element)) text = string_of(element);
  g_object_unref(element);
  return text;
}

int length_of(JSCValue* array) {
  JSCValue* length = jsc_value_object_get_property(array, "length");
  // -1 marks a missing or non-numeric length, which the length >= 2 check in read_posted_message
  // rejects.
  const int n = jsc_value_is_number(length) ? jsc_value_to_int32(length) : -1;
  g_object_unref(length);
  return n;
}

JSCValue* string_value(JSCContext* context, std::string_view text) {
  // From bytes with their length: a document may hold NUL characters.
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

}  // namespace

PostedMessage read_posted_message(JSCValue* value) {
  PostedMessage message;
  if (jsc_value_is_string(value)) {
    message.text = string_of(value);
  } else if (jsc_value_is_array(value)) {
    const int length = length_of(value);
    // An array needs the JSON text plus at least one long text: ["{...}", "doc"] has length 2 and
    // yields one long text, while ["{...}"] alone or a non-string first element leaves the message
    // empty.
    auto text = length >= 2 ? string_at(value, 0) : std::nullopt;
    for (int i = 1; text && i < length; ++i) {
      auto long_text = string_at(value, static_cast<unsigned>(i));
      // One non-string long text discards the whole message, including the texts already
      // collected.
      if (!long_text) return PostedMessage{};
      message.long_texts.push_back(std::move(*long_text));
    }
    if (text) message.text = std::move(*text);
  }
  return message;
}

JSCValue* answer_value(JSCContext* context, Answer&& answer) {
  LongTexts long_texts;
  const std::string envelope = answer_envelope(std::move(answer), long_texts);
  JSCValue* head = string_value(context, envelope);
  // With no long texts the answer is the bare string, the same form as a plain posted message.
  if (long_texts.empty()) return head;
  // The array's free function drops this side's reference to each element once the JavaScript
  // array has been built.
  GPtrArray* parts = g_ptr_array_new_with_free_func(g_object_unref);
  g_ptr_array_add(parts, head);
  for (const LongText& t : long_texts) g_ptr_array_add(parts, string_value(context, t.text));
  JSCValue* pair = jsc_value_new_array_from_garray(context, parts);
  g_ptr_array_unref(parts);
  return pair;
}

}  // namespace norvane::gtk

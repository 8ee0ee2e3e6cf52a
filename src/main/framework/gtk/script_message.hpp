// The page's messages and the host's answers as JavaScript values. A message is its
// JSON text, or the pair [JSON text, long text] where a document's text travels beside
// the JSON (host_api.js); an answer with a long text goes back the same way. Neither
// side then escapes, parses or copies the document as JSON.
#pragma once

#include "framework/invocation.hpp"

#include <jsc/jsc.h>

#include <optional>
#include <string>

namespace norvane::gtk {

struct PostedMessage {
  std::string text;  // empty when the value is neither form: the message is then malformed
  std::optional<std::string> long_text;
};

PostedMessage read_posted_message(JSCValue* value);

// A new value in `context` that settles the page's call with `answer`.
JSCValue* answer_value(JSCContext* context, Answer&& answer);

}  // namespace norvane::gtk

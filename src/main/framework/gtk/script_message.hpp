// The page's messages and the host's answers as JavaScript values. A message is its
// JSON text, or the list [JSON text, long text…] where documents' texts travel beside
// the JSON (host_api.js, long_texts.hpp); an answer with long texts goes back the same
// way. Neither side then escapes, parses or copies a document as JSON.
#pragma once

#include "framework/invocation.hpp"

#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <vector>

namespace norvane::gtk {

struct PostedMessage {
  std::string text;  // empty when the value is neither form: the message is then malformed
  std::vector<std::string> long_texts;
};

PostedMessage read_posted_message(JSCValue* value);

// A new value in `context` that settles the page's call with `answer`.
JSCValue* answer_value(JSCContext* context, Answer&& answer);

}  // namespace norvane::gtk

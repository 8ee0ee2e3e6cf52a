// The message a later launch sends to the running instance: its arguments and
// working directory as raw bytes, each with its length, so nothing is re-parsed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvane::handover {

struct Message {
  std::vector<std::string> args;
  std::string cwd;
};

std::string encode(const Message& message);
// None for anything that is not a whole, well-formed message.
std::optional<Message> decode(const std::string& bytes);

inline constexpr std::size_t kMaxMessageBytes = 4u << 20;

}  // namespace norvane::handover

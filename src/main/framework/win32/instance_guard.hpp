// The pieces of the single-instance guard on Windows: a named mutex decides which
// launch runs; the running instance listens on a named pipe of this session, and a
// later launch hands its argument list and working directory over through it.
#pragma once

#include "framework/posix/handover.hpp"

#include <chrono>
#include <functional>
#include <string>

namespace norvane::win32 {

// True when this process is the first of `identifier` in the user's session; the
// claim holds until the process ends.
bool claim_instance(const std::string& identifier);

// Serves later launches on a thread of its own: `received` runs on that thread with
// each whole message, which is acknowledged after it returns. False when the pipe
// cannot be created.
bool listen_for_later_launches(const std::string& identifier,
                               std::function<void(handover::Message)> received);

// Sends `message` to the running instance, waiting up to `patience` for it to
// listen; true once it acknowledged the message.
bool hand_over(const std::string& identifier, const handover::Message& message,
               std::chrono::milliseconds patience);

// The process's working directory as text.
std::string current_directory();

}  // namespace norvane::win32

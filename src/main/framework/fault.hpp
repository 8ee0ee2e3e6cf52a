// Start-up faults: the text goes to standard error and the process ends at once,
// with nothing unwound and no window asked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace norvane {

[[noreturn]] void fail_fast(const std::string& text);

// Runs `body`; an exception that escapes it is a fault. The start-up thread's entry
// on every platform.
void run_start_up_body(const std::function<void()>& body);

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it.
// A thread that cannot be started is a fault.
void run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace norvane

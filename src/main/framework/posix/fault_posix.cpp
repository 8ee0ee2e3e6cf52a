/*
 * Ends the process with a message on standard error, or runs a body on a new thread with a chosen
 * stack size and waits until that thread finishes.
 */
#include "framework/fault.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvane {

void fail_fast(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {

void* thread_entry(void* arg) {
  run_start_up_body(*static_cast<const std::function<void()>*>(arg));
  return nullptr;
}

}  // namespace

void run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  // The body is passed by address; the join below keeps the caller's function alive until the
  // thread returns.
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_entry, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // A failed stack-size setting also lands here. The shift gives whole MiB: 8388608 bytes reads
    // as 8.
    fail_fast("unable to create thread with " + std::to_string(stack_bytes >> 20) + "MiB stack: " +
              std::strerror(rc));
  }
  pthread_join(thread, nullptr);
}

}  // namespace norvane

// Faults on Windows end the process through the system's fail-fast request: nothing is
// unwound, no handler runs, and the exit status is the system's fail-fast status.
#include "framework/fault.hpp"

#include "framework/fs.hpp"

#include <windows.h>

#include <cstdio>

namespace norvane {

void fail_fast(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // What __fastfail does; mingw's GCC does not offer the intrinsic.
  __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
  __builtin_unreachable();
}

namespace {

DWORD WINAPI thread_entry(LPVOID arg) {
  run_start_up_body(*static_cast<const std::function<void()>*>(arg));
  return 0;
}

}  // namespace

void run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  // The size reserves the stack rather than committing it at once.
  HANDLE thread = CreateThread(nullptr, stack_bytes, thread_entry, const_cast<std::function<void()>*>(&body),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    fail_fast("unable to create thread with " + std::to_string(stack_bytes >> 20) +
              "MiB stack: " + fs::last_os_failure().text);
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace norvane

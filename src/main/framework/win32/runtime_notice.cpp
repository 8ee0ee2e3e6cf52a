/*
 * Shows the notice for a missing loader or runtime in an error message box brought to the
 * foreground, then ends the process with status 2.
 */
#include "framework/win32/runtime_notice.hpp"

#include "framework/win32/wide.hpp"

#include <windows.h>

namespace norvane::win32 {

void exit_with_runtime_notice(RuntimeProblem problem) {
  const char* text = problem == RuntimeProblem::LoaderMissing ? kLoaderMissingText : kRuntimeMissingText;
  MessageBoxW(nullptr, wide(text).c_str(), wide(kRuntimeNoticeTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  ExitProcess(kRuntimeMissingExit);
}

}  // namespace norvane::win32

#include "framework/win32/process_win32.hpp"

#include "framework/fs.hpp"

#include <windows.h>

namespace norvane::win32 {
namespace {

void append_argument(std::wstring& line, const std::wstring& arg) {
  const bool quote = arg.empty() || arg.find_first_of(L" \t") != std::wstring::npos;
  if (!quote) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and the quote escaped.
    if (c == L'"') line.append(backslashes + 1, L'\\');
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // before the closing quote
  line += L'"';
}

}  // namespace

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args) {
  std::wstring line;
  append_argument(line, program);
  for (const std::wstring& arg : args) {
    line += L' ';
    append_argument(line, arg);
  }
  return line;
}

Result<Unit> start_process(const std::wstring& program, const std::vector<std::wstring>& args) {
  std::wstring line = command_line(program, args);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program is named in the command line only, so the system's search finds it.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                      nullptr, &startup, &process)) {
    return fs::last_os_failure();
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return Unit{};
}

}  // namespace norvane::win32

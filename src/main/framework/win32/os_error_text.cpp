// The system's texts for Windows error codes: the message table in the language the
// system picks by default, then " (os error N)", as users of other Windows programs
// read them.
#include "framework/fs.hpp"
#include "framework/win32/wide.hpp"

#include <windows.h>

#include <cstring>

namespace norvane::fs {
namespace {

constexpr DWORD kNtStatusFacilityBit = 0x10000000;  // bit 28: an NTSTATUS mapped into an error code

}  // namespace

std::string os_error_text(int code) {
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD message_id = static_cast<DWORD>(code);
  HMODULE source = nullptr;
  if ((message_id & kNtStatusFacilityBit) != 0) {
    message_id &= ~kNtStatusFacilityBit;
    source = GetModuleHandleW(L"NTDLL.DLL");
    if (source != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t buffer[2048];
  const DWORD n = FormatMessageW(flags, source, message_id, 0, buffer, 2048, nullptr);
  const std::string suffix = " (os error " + std::to_string(code) + ")";
  if (n == 0) {
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
           std::to_string(GetLastError()) + ")" + suffix;
  }
  std::wstring_view message(buffer, n);
  // The message table's texts are UTF-16 as far as the system is concerned; one with
  // an unpaired surrogate has no honest UTF-8 form.
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, message.data(), static_cast<int>(message.size()),
                          nullptr, 0, nullptr, nullptr) == 0) {
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned invalid UTF-16)" + suffix;
  }
  std::string text = win32::narrow(message);
  while (!text.empty() && std::strchr(" \t\n\f\r", text.back()) != nullptr) text.pop_back();
  return text + suffix;
}

Failure last_os_failure() { return Failure{os_error_text(static_cast<int>(GetLastError()))}; }

Failure nul_in_path_failure() { return Failure{"strings passed to WinAPI cannot contain NULs"}; }

}  // namespace norvane::fs

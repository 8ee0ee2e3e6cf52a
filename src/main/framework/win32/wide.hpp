// Text at the Windows API's door: the program's UTF-8 to UTF-16 and back.
#pragma once

#include <string>
#include <string_view>

namespace norvane::win32 {

// UTF-16 of `text`; each invalid UTF-8 sequence becomes U+FFFD.
std::wstring wide(std::string_view text);

// UTF-8 of `text`; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace norvane::win32

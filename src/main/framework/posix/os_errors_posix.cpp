// Failure texts of system calls on POSIX, the same whatever language the user runs in.
#include "framework/fs.hpp"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace norvane::fs {
namespace {

// The user's locale would translate the messages; the texts must not change with it.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::string os_error_text(int code) {
  std::string text;
  if (const locale_t locale = c_locale(); locale != static_cast<locale_t>(nullptr)) {
    if (const char* message = strerror_l(code, locale)) text = message;
  }
  while (!text.empty() && std::strchr(" \t\n\f\r", text.back()) != nullptr) text.pop_back();
  if (text.empty()) text = "OS Error " + std::to_string(code);
  return text + " (os error " + std::to_string(code) + ")";
}

Failure last_os_failure() { return Failure{os_error_text(errno)}; }

Failure nul_in_path_failure() { return Failure{"路径中含有 NUL 字符，无法使用"}; }

}  // namespace norvane::fs

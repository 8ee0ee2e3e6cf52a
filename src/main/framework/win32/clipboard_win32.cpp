// The clipboard on Windows, through the clipboard and global-memory functions. The
// clipboard is opened without an owner window; a block that was allocated and not
// placed is always freed.
#include "framework/win32/clipboard_win32.hpp"

#include "framework/clipboard.hpp"
#include "framework/utf8.hpp"
#include "framework/win32/wide.hpp"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

namespace norvane::win32 {
namespace {

// Blocks handed to SetClipboardData must be movable global memory; they also start zero-filled.
constexpr UINT kAllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;
// Eleven attempts with ten 5 ms pauses between them, so the clipboard is given up on after about
// 50 ms of waiting.
constexpr int kOpenAttempts = 11;
constexpr DWORD kRetryPauseMs = 5;

// Another program may hold the clipboard open for a moment: try a few times.
bool open_with_retries(DWORD& last_error) {
  for (int attempt = 1;; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    // Overwritten on each failed attempt, so the caller sees the last attempt's error code.
    last_error = GetLastError();
    if (attempt == kOpenAttempts) return false;
    Sleep(kRetryPauseMs);
  }
}

// The two text commands close under the anonymous token, so that the clipboard's
// next reader does not see this process's identity as the closer.
void close_as_anonymous() {
  // If impersonation fails, the clipboard is still closed under the process's own token, and
  // nothing is reverted.
  const bool impersonating = ImpersonateAnonymousToken(GetCurrentThread()) != 0;
  CloseClipboard();
  if (impersonating) RevertToSelf();
}

Failure clipboard_failure(DWORD code) { return Failure{clipboard_error_text(code)}; }

// Fallback when neither the system nor the C library gives a usable text; code 0 reads as
// "Success".
std::string generic_text(unsigned long code) { return code == 0 ? "Success" : "Operation failed"; }

}  // namespace

std::string clipboard_error_text(unsigned long code) {
  std::string message;
  wchar_t buffer[512];
  DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                               buffer, 512, nullptr);
  const DWORD format_error = units == 0 ? GetLastError() : 0;
  // When the message did not fit, the full 512-unit buffer is taken as the message instead of
  // reporting a formatting failure.
  if (units == 0 && format_error == ERROR_INSUFFICIENT_BUFFER) units = 512;
  if (units == 0 && format_error == ERROR_MR_MID_NOT_FOUND) {
    // No system message: the C library's text, when it is sound.
    const char* c_text = std::strerror(static_cast<int>(code));
    const std::string_view c_view = c_text != nullptr ? c_text : "";
    // The C library's text is used only when it is non-empty, at most 256 bytes and valid UTF-8;
    // otherwise the generic text for the code is used.
    message = !c_view.empty() && c_view.size() <= 256 && utf8::is_valid(c_view) ? std::string(c_view)
                                                                             : generic_text(code);
  } else if (units == 0) {
    message = "Failed to format error into utf-8";
  } else {
    char utf8[256];
    const int n = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(units), utf8, sizeof utf8, nullptr,
                                      nullptr);
    if (n > 0) {
      message.assign(utf8, static_cast<std::size_t>(n));
      // System messages end in CR LF, and cutting at the first CR or NUL keeps one line:
      // "Message.\r\n" becomes "Message.".
      message.resize(std::min(message.find_first_of(std::string_view("\r\0", 2)), message.size()));
    } else {
      // A UTF-8 form longer than the 256-byte buffer yields "<Truncated>" instead of a partial
      // message.
      message = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? "<Truncated>" : generic_text(code);
    }
  }
  return "OSError(" + std::to_string(code) + "): " + message;
}

std::string read_clipboard_text() {
  DWORD error = 0;
  if (!open_with_retries(error)) return {};
  std::string text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The whole block, terminator and whatever follows it included; cut below.
      const int count = static_cast<int>(GlobalSize(data) / 2);
      const int n = WideCharToMultiByte(CP_UTF8, 0, units, count, nullptr, 0, nullptr, nullptr);
      if (n > 0) {
        text.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(CP_UTF8, 0, units, count, text.data(), n, nullptr, nullptr);
        // The converted terminator and anything after it are cut here, so the text ends at its
        // first NUL.
        text.resize(std::min(text.find('\0'), text.size()));
      }
      GlobalUnlock(data);
    }
  }
  // Reached on every path after a successful open, whether or not text was found.
  close_as_anonymous();
  return text;
}

Result<Unit> write_clipboard_text(const std::string& text) {
  DWORD error = 0;
  if (!open_with_retries(error)) return clipboard_failure(error);
  // Empty text skips conversion, because a result of 0 from MultiByteToWideChar would otherwise be
  // read as a failure.
  const int n = text.empty() ? 0
                             : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n == 0 && !text.empty()) {
    error = GetLastError();
    close_as_anonymous();
    return clipboard_failure(error);
  }
  // One extra unit holds the terminator: "héllo" is 6 bytes and 5 units, so the block is 12 bytes,
  // and empty text gets a 2-byte block holding only the terminator.
  HGLOBAL block = GlobalAlloc(kAllocFlags, (static_cast<SIZE_T>(n) + 1) * 2);
  if (block == nullptr) {
    error = GetLastError();
    close_as_anonymous();
    return clipboard_failure(error);
  }
  auto* units = static_cast<wchar_t*>(GlobalLock(block));
  if (units == nullptr) {
    error = GetLastError();
    GlobalFree(block);
    close_as_anonymous();
    return clipboard_failure(error);
  }
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), units, n);
  units[n] = L'\0';
  GlobalUnlock(block);
  EmptyClipboard();
  // Once placed, the block belongs to the system and must not be freed; only a refused block is
  // freed here.
  if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    GlobalFree(block);
    error = GetLastError();
    close_as_anonymous();
    return clipboard_failure(error);
  }
  close_as_anonymous();
  return Unit{};
}

std::string drop_files_block(const std::wstring& path) {
  // The block is a 20-byte header, the path's UTF-16 units, then two zero units that end the list:
  // a 10-character path gives 20 + 20 + 4 = 44 bytes.
  std::string block(2 * path.size() + 24, '\0');
  DROPFILES header{};
  // Offset of the first name from the block's start, directly after the header.
  header.pFiles = 20;
  header.fWide = TRUE;
  static_assert(sizeof header == 20);
  std::memcpy(block.data(), &header, sizeof header);
  std::memcpy(block.data() + 20, path.data(), 2 * path.size());
  return block;
}

Result<Unit> copy_file_to_clipboard(const std::string& path) {
  // Unlike the text commands, this makes one attempt with no retries and closes under the
  // process's own token.
  if (!OpenClipboard(nullptr)) return Failure{"无法打开剪贴板"};
  // Emptied before the block is built, so any later failure leaves the clipboard empty rather than
  // with its old content.
  if (!EmptyClipboard()) {
    CloseClipboard();
    return Failure{"无法清空剪贴板"};
  }
  const std::string bytes = drop_files_block(wide(path));
  HGLOBAL block = GlobalAlloc(kAllocFlags, bytes.size());
  if (block == nullptr) {
    CloseClipboard();
    return Failure{"内存分配失败"};
  }
  void* memory = GlobalLock(block);
  if (memory == nullptr) {
    GlobalFree(block);
    CloseClipboard();
    return Failure{"内存锁定失败"};
  }
  std::memcpy(memory, bytes.data(), bytes.size());
  GlobalUnlock(block);
  const bool placed = SetClipboardData(CF_HDROP, block) != nullptr;
  CloseClipboard();
  if (!placed) {
    GlobalFree(block);
    return Failure{"写入剪贴板失败"};
  }
  return Unit{};
}

namespace {

// The commands see the clipboard through ClipboardService; a failure's own text
// reaches the page through failure_text.
class Win32ClipboardService final : public ClipboardService {
 public:
  // The callback runs synchronously and always receives a text, empty when nothing could be read,
  // never none.
  void read_text(std::function<void(std::optional<std::string>)> done) override { done(read_clipboard_text()); }
  ClipboardOutcome write_text(const std::string& text) override { return outcome_of(write_clipboard_text(text)); }
  ClipboardOutcome write_file(const std::string& absolute_path) override {
    return outcome_of(copy_file_to_clipboard(absolute_path));
  }
  std::optional<std::string> failure_text() const override { return failure_; }

 private:
  ClipboardOutcome outcome_of(const Result<Unit>& result) {
    // Cleared on every write so that failure_text describes only the latest write; reads leave it
    // unchanged.
    failure_.reset();
    if (result.ok()) return ClipboardOutcome::Placed;
    failure_ = result.error();
    return ClipboardOutcome::Refused;
  }

  std::optional<std::string> failure_;
};

}  // namespace
}  // namespace norvane::win32

namespace norvane {

std::shared_ptr<ClipboardService> make_desktop_clipboard() {
  return std::make_shared<win32::Win32ClipboardService>();
}

}  // namespace norvane

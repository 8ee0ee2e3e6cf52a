#include "app/commands/clipboard_commands.hpp"

#include "app/commands/os_errors.hpp"
#include "framework/application.hpp"
#include "framework/clipboard.hpp"
#include "framework/fs.hpp"
#include "framework/json.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace norvane {
namespace {

// The texts the page may show when the clipboard does not take a copy.
constexpr const char* kCannotOpenClipboard = "无法打开剪贴板";
constexpr const char* kPlacementFailed = "写入剪贴板失败";

ClipboardService* clipboard_of(const Invocation& inv) { return inv.app().services().clipboard.get(); }

void answer_outcome(Invocation& inv, ClipboardOutcome outcome) {
  if (outcome != ClipboardOutcome::Placed) {
    if (const ClipboardService* clipboard = clipboard_of(inv)) {
      if (auto text = clipboard->failure_text()) {
        answer_command(inv, Answer::rejection(*text));
        return;
      }
    }
  }
  switch (outcome) {
    case ClipboardOutcome::Placed: answer_command(inv, Answer::value_of(nullptr)); return;
    case ClipboardOutcome::Unavailable: answer_command(inv, Answer::rejection(kCannotOpenClipboard)); return;
    case ClipboardOutcome::Refused: break;
  }
  answer_command(inv, Answer::rejection(kPlacementFailed));
}

// A file manager that pastes the file knows nothing of our working folder, so the
// name it gets must be whole. An empty name or one cut short at a NUL names no file.
Result<std::string> absolute_path_of(const std::string& path) {
  if (holds_nul(path)) return nul_in_path_failure();
  if (path.empty()) return Failure{kPlacementFailed};
  auto absolute = fs::absolute_path(path);
  if (!absolute.ok()) return Failure{kPlacementFailed};  // the working folder itself is gone
  return absolute;
}

}  // namespace

void copy_file_to_clipboard_command(Invocation& inv) {
  const std::string path = command_arg_string(inv, "path");
  const auto absolute = absolute_path_of(path);
  if (!absolute.ok()) {
    answer_command(inv, Answer::rejection(absolute.error()));
    return;
  }
  ClipboardService* clipboard = clipboard_of(inv);
  answer_outcome(inv, clipboard ? clipboard->write_file(absolute.value()) : ClipboardOutcome::Unavailable);
}

void write_clipboard_text_command(Invocation& inv) {
  const std::string text = command_arg_string(inv, "text");
  ClipboardService* clipboard = clipboard_of(inv);
  answer_outcome(inv, clipboard ? clipboard->write_text(text) : ClipboardOutcome::Unavailable);
}

void read_clipboard_text_command(Invocation& inv) {
  ClipboardService* clipboard = clipboard_of(inv);
  if (clipboard == nullptr) {
    answer_command(inv, Answer::value_of(""));
    return;
  }
  // The owner of the clipboard may be another program that answers later; the
  // invocation waits with the request while the main loop runs on.
  auto taken = std::make_shared<Invocation>(std::move(inv));
  clipboard->read_text([taken](std::optional<std::string> text) {
    std::string found = text.value_or("");
    found.resize(std::min(found.size(), found.find('\0')));
    // A pasted text may be a whole document: it travels beside the answer's JSON.
    answer_command(*taken, Answer::value_with_texts(Payload{nullptr, {LongText{{""}, valid_utf8(found)}}}));
  });
}

}  // namespace norvane

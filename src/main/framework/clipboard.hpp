// The desktop's clipboard as the commands see it: text in and out, and one file
// offered the way file managers copy files.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace norvane {

enum class ClipboardOutcome {
  Placed,
  Unavailable,  // the desktop has no clipboard to give (no display)
  Refused,      // the clipboard would not take the content
};

class ClipboardService {
 public:
  ClipboardService() = default;
  virtual ~ClipboardService() = default;
  ClipboardService(const ClipboardService&) = delete;
  ClipboardService& operator=(const ClipboardService&) = delete;

  // `done` runs once, on the main thread, with the clipboard's text up to its first
  // NUL, or none when it holds no text or cannot be read. The main loop runs on
  // meanwhile: another program may take its time to hand its text over.
  virtual void read_text(std::function<void(std::optional<std::string>)> done) = 0;

  // Replaces the clipboard's content with `text`, byte for byte (LF stays LF). Where a
  // clipboard manager runs, the text stays on the clipboard after the program ends.
  virtual ClipboardOutcome write_text(const std::string& text) = 0;

  // Replaces the clipboard's content with the file or folder at `absolute_path`, as a
  // file manager's own copy does, and with the path as text for everything else.
  virtual ClipboardOutcome write_file(const std::string& absolute_path) = 0;

  // The desktop's own text for the write that just failed, when it has one (the
  // system's error on Windows); the commands show it in place of their fixed texts.
  virtual std::optional<std::string> failure_text() const { return std::nullopt; }
};

// The clipboard of the desktop this program was built for.
std::shared_ptr<ClipboardService> make_desktop_clipboard();

}  // namespace norvane

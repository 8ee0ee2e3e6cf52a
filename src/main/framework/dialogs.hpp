// The native dialog service: open-file, choose-folder and save-path pickers and a
// message box. Requests never wait inside a nested event loop: each one is queued,
// shown when every earlier dialog of the whole program has been answered, and its
// answer arrives later through a callback on the main thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

class Plugin;

// One named filter; extensions are bare ("md"), "*" stands for every file.
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// What one file dialog shows. Built fresh for every dialog and dropped after it;
// dialogs get no owner window and no start folder.
struct FileDialog {
  std::string title;
  std::vector<DialogFilter> filters;
  // Text for the file-name box. A save dialog gets a whole path here and answers
  // that very path when the user confirms it unedited.
  std::optional<std::string> file_name;
};

FileDialog new_file_dialog();
void dialog_add_filter(FileDialog& dialog, std::string name, std::vector<std::string> extensions);
void dialog_set_title(FileDialog& dialog, std::string title);
void dialog_set_file_name(FileDialog& dialog, std::string file_name);

// A message box: caption, text, the information icon and one OK button.
struct MessageBoxSpec {
  std::string title;
  std::string text;
};

enum class DialogKind { OpenFile, ChooseFolder, SavePath };

// The local path the user chose, or none when the dialog was dismissed (or the
// answer was not a local path).
using PathAnswer = std::function<void(std::optional<std::string>)>;
// Asked when a request's turn comes; false means nobody waits for it any more
// (its window is gone), so its dialog is skipped and it is answered as dismissed.
using StillWanted = std::function<bool()>;

class DialogService {
 public:
  DialogService() = default;
  virtual ~DialogService();
  DialogService(const DialogService&) = delete;
  DialogService& operator=(const DialogService&) = delete;

  // Each `done` runs exactly once, on the main thread. Call on the main thread.
  void pick_file(FileDialog dialog, PathAnswer done, StillWanted wanted = {});
  void pick_folder(FileDialog dialog, PathAnswer done, StillWanted wanted = {});
  void pick_save_path(FileDialog dialog, PathAnswer done, StillWanted wanted = {});
  void message_box(MessageBoxSpec box, std::function<void()> done, StillWanted wanted = {});

  // True while a dialog is on screen.
  bool showing() const { return showing_; }
  std::size_t waiting() const { return queue_.size(); }

  // The user's Documents folder, or none when it cannot be determined.
  virtual std::optional<std::string> documents_dir() const = 0;

 protected:
  // Shows one dialog and returns at once; `finished` is called once, on the main
  // thread, when the user answers. The queue guarantees one dialog at a time.
  virtual void show_file_dialog(DialogKind kind, const FileDialog& dialog, PathAnswer finished) = 0;
  virtual void show_message_box(const MessageBoxSpec& box, std::function<void()> finished) = 0;

 private:
  struct Request {
    std::optional<DialogKind> kind;  // none: a message box
    FileDialog dialog;
    MessageBoxSpec box;
    PathAnswer path_done;
    std::function<void()> box_done;
    StillWanted wanted;
  };
  void enqueue(Request request);
  void show_next();

  std::deque<Request> queue_;
  bool showing_ = false;
  bool pumping_ = false;
};

// The plug-in whose setup installs the desktop's dialog service into
// `app.services().dialogs`.
std::unique_ptr<Plugin> make_dialog_plugin();

}  // namespace norvane

/*
 * Builds file-dialog descriptions and runs a queue that puts at most one native dialog on screen
 * at a time. Each public request becomes a Request that enqueue appends before calling show_next.
 * show_next takes requests in order, answers those no longer wanted as dismissed, and hands the
 * next one to the subclass's show_file_dialog or show_message_box. That answer's callback clears
 * showing_, runs the caller's done and calls show_next again, so the queue moves on only through
 * answers.
 */
#include "framework/dialogs.hpp"

#include <utility>

namespace norvane {

FileDialog new_file_dialog() { return FileDialog{}; }

void dialog_add_filter(FileDialog& dialog, std::string name, std::vector<std::string> extensions) {
  dialog.filters.push_back(DialogFilter{std::move(name), std::move(extensions)});
}

void dialog_set_title(FileDialog& dialog, std::string title) { dialog.title = std::move(title); }

void dialog_set_file_name(FileDialog& dialog, std::string file_name) {
  dialog.file_name = std::move(file_name);
}

DialogService::~DialogService() = default;

void DialogService::pick_file(FileDialog dialog, PathAnswer done, StillWanted wanted) {
  enqueue(Request{DialogKind::OpenFile, std::move(dialog), {}, std::move(done), {}, std::move(wanted)});
}

void DialogService::pick_folder(FileDialog dialog, PathAnswer done, StillWanted wanted) {
  enqueue(Request{DialogKind::ChooseFolder, std::move(dialog), {}, std::move(done), {}, std::move(wanted)});
}

void DialogService::pick_save_path(FileDialog dialog, PathAnswer done, StillWanted wanted) {
  enqueue(Request{DialogKind::SavePath, std::move(dialog), {}, std::move(done), {}, std::move(wanted)});
}

void DialogService::message_box(MessageBoxSpec box, std::function<void()> done, StillWanted wanted) {
  // An empty kind marks a message box; its callback goes into box_done while path_done stays
  // empty.
  enqueue(Request{std::nullopt, {}, std::move(box), {}, std::move(done), std::move(wanted)});
}

void DialogService::enqueue(Request request) {
  queue_.push_back(std::move(request));
  show_next();
}

void DialogService::show_next() {
  // A dialog answered at once (or a request made from inside an answer) must not
  // start a second loop over the queue beneath this one.
  if (pumping_) return;
  pumping_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pumping_};

  // Stops while a dialog is on screen; an answer given synchronously clears showing_, so this same
  // loop carries on with the next request.
  while (!showing_ && !queue_.empty()) {
    // Held by shared pointer because the answer callbacks keep the request alive after this
    // iteration ends.
    auto request = std::make_shared<Request>(std::move(queue_.front()));
    queue_.pop_front();
    // An empty wanted counts as still wanted.
    if (request->wanted && !request->wanted()) {
      if (request->kind) {
        // A skipped request still gets its done, so every callback runs once; a file dialog
        // answers as dismissed.
        if (request->path_done) request->path_done(std::nullopt);
      } else if (request->box_done) {
        request->box_done();
      }
      continue;
    }
    showing_ = true;
    // Shared by the callback's copies; the first answer sets it and any later call returns at
    // once.
    auto settled = std::make_shared<bool>(false);
    // Called by the implementation when the user answers; a second call is ignored.
    auto on_answer = [this, request, settled](std::optional<std::string> path) {
      if (std::exchange(*settled, true)) return;
      // Cleared before done runs, so a request made inside done is queued behind and shown by the
      // show_next that follows.
      showing_ = false;
      if (request->path_done) request->path_done(std::move(path));
      show_next();
    };
    if (request->kind) {
      show_file_dialog(*request->kind, request->dialog, std::move(on_answer));
    } else {
      show_message_box(request->box, [this, request, settled] {
        if (std::exchange(*settled, true)) return;
        showing_ = false;
        if (request->box_done) request->box_done();
        show_next();
      });
    }
  }
}

}  // namespace norvane

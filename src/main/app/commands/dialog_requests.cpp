/*
 * Hands a command's invocation to the dialog service and answers it when the user has chosen. The
 * invocation moves into a shared holder captured by the dialog's answer, the kind picks which
 * picker runs, and a check by window label tells the service whether the request is still wanted.
 */
#include "app/commands/dialog_requests.hpp"

#include "framework/application.hpp"

#include <memory>

namespace norvane {

DialogService* dialog_service(App& app) { return app.services().dialogs.get(); }

void ask_with_dialog(Invocation& inv, const WindowRef& window, DialogKind kind, FileDialog dialog,
                     AnswerChoice answer) {
  DialogService* dialogs = dialog_service(inv.app());
  // With no service the invocation is answered at once, before anything has moved it out of `inv`.
  if (dialogs == nullptr) {
    answer(inv, Failure{"无法显示对话框：没有可用的对话框服务"});
    return;
  }
  App& app = inv.app();
  // The answer outlives this call; std::function needs a copyable holder.
  auto taken = std::make_shared<Invocation>(std::move(inv));
  PathAnswer done = [taken, answer = std::move(answer)](std::optional<std::string> path) {
    answer(*taken, DialogChoice(std::move(path)));
  };
  // Captures the label, not the window, and looks it up on each check, so a window closed while
  // the request waits counts as gone; `app` is held by reference.
  StillWanted wanted = [&app, label = window.label] { return window_by_label(app, label).has_value(); };
  switch (kind) {
    case DialogKind::OpenFile: dialogs->pick_file(std::move(dialog), std::move(done), std::move(wanted)); break;
    case DialogKind::ChooseFolder: dialogs->pick_folder(std::move(dialog), std::move(done), std::move(wanted)); break;
    case DialogKind::SavePath: dialogs->pick_save_path(std::move(dialog), std::move(done), std::move(wanted)); break;
  }
}

}  // namespace norvane

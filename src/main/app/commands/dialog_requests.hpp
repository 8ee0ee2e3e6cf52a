// Commands that wait for a native dialog: the invocation travels with the request
// and is answered when the user has chosen, while the main loop runs on.
#pragma once

#include "framework/dialogs.hpp"
#include "framework/invocation.hpp"

#include <functional>
#include <optional>
#include <string>

namespace norvane {

// What the user chose: a path, none for a dismissed dialog, or the failure that
// kept the dialog from showing.
using DialogChoice = Result<std::optional<std::string>>;
using AnswerChoice = std::function<void(Invocation&, DialogChoice)>;

// Takes `inv` over and queues `dialog`; `answer` then answers it exactly once.
// A request whose window is gone before its turn is answered as dismissed
// without showing anything; answers for a closed window go nowhere.
void ask_with_dialog(Invocation& inv, const WindowRef& window, DialogKind kind, FileDialog dialog,
                     AnswerChoice answer);

// The dialog service, or none when no desktop provides one.
DialogService* dialog_service(App& app);

}  // namespace norvane

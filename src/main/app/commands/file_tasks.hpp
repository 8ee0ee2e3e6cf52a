// The file commands read and write off the main thread, so that no window waits for
// a large file; they run one after another in the order the pages asked for them,
// so two saves of one file never overlap and a read never overtakes a save.
#pragma once

#include "framework/invocation.hpp"

#include <functional>

namespace norvane {

// Takes `inv` over and runs `work` with it on the background, after every file task
// queued before it. `work` answers the invocation; the page hears it on the main thread.
void run_file_task(Invocation& inv, std::function<void(Invocation&)> work);

}  // namespace norvane

#include "app/commands/file_tasks.hpp"

#include "framework/application.hpp"

#include <memory>

namespace norvane {
namespace {

// Made on first use; commands run on the main thread only.
TaskLane& file_lane(App& app) {
  auto& lane = app.services().file_lane;
  if (!lane) lane = std::make_shared<TaskLane>([&app](std::function<void()> task) { spawn_task(app, std::move(task)); });
  return *lane;
}

}  // namespace

void run_file_task(Invocation& inv, std::function<void(Invocation&)> work) {
  App& app = inv.app();
  // std::function needs a copyable holder for the move-only invocation.
  auto taken = std::make_shared<Invocation>(std::move(inv));
  file_lane(app).queue([taken, work = std::move(work)] { work(*taken); });
}

}  // namespace norvane
